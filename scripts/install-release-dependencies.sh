#!/usr/bin/env bash
# Installs what scripts/release.sh needs on top of scripts/install-dependencies.sh and
# scripts/install-windows-dependencies.sh, skipping what is already there: debhelper and its
# helpers (dh_strip_nondeterminism among them) for the Debian package, lintian to check it, fakeroot,
# zip for the Windows archive and strip-nondeterminism for its fixed times, and
# desktop-file-validate for the release's checks of the desktop entry. Run as root, or as a user
# who may use sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/apt_install.sh

apt_install_missing debhelper dh-strip-nondeterminism strip-nondeterminism lintian fakeroot zip \
    unzip desktop-file-utils
