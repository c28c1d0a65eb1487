#!/usr/bin/env bash
# Builds the Windows program, build/windows/quillmere.exe, on this Debian machine: installs what is
# missing, cross-builds SDL2 from Debian's own source package once (into build/windows/sdl2, never
# into the sources), then configures and builds the cross tree.
#
#   scripts/build-windows.sh [target...]     default target: quillmere (the .exe)
#
# QUILLMERE_JOBS sets the build's parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
scripts/install-windows-dependencies.sh

root=$PWD
tree=$root/build/windows
sdl=$tree/sdl2
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=${QUILLMERE_JOBS:-$(nproc)}

# Raised whenever the way SDL is built below changes, so that a tree built the old way rebuilds it.
sdl_recipe=3
if [ ! -f "$sdl/install/lib/libSDL2.a" ] || [ "$(cat "$sdl/recipe" 2>/dev/null)" != "$sdl_recipe" ]; then
    rm -rf "$sdl/source" "$sdl/build" "$sdl/install" "$sdl/recipe"
    mkdir -p "$sdl/source"
    (cd "$sdl/source" && apt-get source -qq libsdl2 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
    source_dir=$(find "$sdl/source" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*' | head -n 1)
    if [ -z "$source_dir" ]; then
        echo "apt-get source libsdl2 gave no source tree (is there a deb-src entry?)" >&2
        exit 1
    fi
    echo "Cross-building SDL2 from $(basename "$source_dir")"
    # Only what the program uses: the window, its events and the sound output, with no renderer,
    # OpenGL, joysticks, haptics, HID devices, sensors, power, locale or misc subsystems; static,
    # so that the .exe carries it. SDL's error texts name its sources by __FILE__: by the source
    # package's own folder name, not by this tree's place.
    prefix_maps="-ffile-prefix-map=$source_dir=$(basename "$source_dir") -ffile-prefix-map=$sdl/build=build"
    cmake -S "$source_dir" -B "$sdl/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdl/install" \
        -DCMAKE_C_FLAGS="$prefix_maps" \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
        -DSDL2_DISABLE_UNINSTALL=ON -DSDL_INSTALL_TESTS=OFF \
        -DSDL_RENDER=OFF -DSDL_RENDER_D3D=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF \
        -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_XINPUT=OFF -DSDL_SENSOR=OFF \
        -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF >"$sdl/configure.log"
    cmake --build "$sdl/build" -j "$jobs" >"$sdl/build.log"
    cmake --install "$sdl/build" >"$sdl/install.log"
    echo "$sdl_recipe" >"$sdl/recipe"
fi

cmake -S . -B "$tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DSDL2_DIR="$sdl/install/lib/cmake/SDL2" -DQUILLMERE_WERROR=ON \
    -DQUILLMERE_BUILD_BENCHMARKS=OFF >/dev/null
if [ $# -eq 0 ]; then
    set -- quillmere
fi
cmake --build "$tree" -j "$jobs" --target "$@"
echo "Built $* in $tree (the program: $tree/quillmere.exe)"
