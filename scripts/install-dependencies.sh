#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need, skipping those already
# installed. Run as root, or as a user who may use sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/apt_install.sh

packages=(
    # build
    build-essential cmake ninja-build pkg-config clang-format
    python3  # the include-order check
    libvulkan-dev glslc spirv-tools libsdl2-dev libglm-dev libx11-dev libxfixes-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    # the scene's sine and cosine: Arm's routines, built from newlib's sources
    newlib-source
    # Windows cross-compilation check of the platform layer
    g++-mingw-w64-x86-64
    # running and testing without a GPU or a screen
    mesa-vulkan-drivers vulkan-validationlayers vulkan-tools
    xvfb x11-utils x11-apps xdotool imagemagick sox
    # a real window manager, to minimise, restore and maximise the piece in the end-to-end run
    openbox
    # the capture tool: PNG stills and frames, the video through ffmpeg
    libpng-dev ffmpeg
)

apt_install_missing "${packages[@]}"
