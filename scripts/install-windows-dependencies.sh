#!/usr/bin/env bash
# Installs what cross-building the Windows program and testing it under Wine need, on top of
# scripts/install-dependencies.sh, skipping what is already there: the MinGW-w64 compilers with the
# posix thread model, Wine, dpkg-dev and a deb-src entry (for `apt-get source libsdl2`),
# GoogleTest's sources, and icoutils (icotool puts the .exe's icon together from the PNGs). Run as
# root, or as a user who may use sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/apt_install.sh

packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 dpkg-dev googletest
    icoutils)

mapfile -t missing < <(apt_missing_packages "${packages[@]}")

# Source packages come from the mirror the binary packages already come from: a deb-src twin of
# its entry is added only when no deb-src entry exists yet.
added_sources=false
if ! grep -Eqs '^(Types:.*\bdeb-src\b|deb-src[[:space:]])' /etc/apt/sources.list \
    /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        # deb822: the first stanza whose types include "deb", with the type changed.
        awk 'BEGIN { RS = ""; FS = "\n" }
             !done {
                 for (i = 1; i <= NF; ++i) {
                     if ($i ~ /^Types:/ && (" " $i " ") ~ /[ \t]deb[ \t]/) {
                         $i = "Types: deb-src"
                         for (j = 1; j <= NF; ++j) print $j
                         done = 1
                         break
                     }
                 }
             }' \
            /etc/apt/sources.list.d/debian.sources |
            "${apt_as_root[@]}" tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    elif [ -f /etc/apt/sources.list ]; then
        grep -E '^deb[[:space:]]' /etc/apt/sources.list | sed 's/^deb\([[:space:]]\)/deb-src\1/' |
            "${apt_as_root[@]}" tee /etc/apt/sources.list.d/debian-src.list >/dev/null
    else
        echo "No apt source entry found to derive a deb-src entry from" >&2
        exit 1
    fi
    echo "Added a deb-src entry for the mirror apt already uses"
    added_sources=true
fi

if [ "$added_sources" = true ] && [ ${#missing[@]} -eq 0 ]; then
    apt_update
fi
apt_install_missing "${packages[@]}"
