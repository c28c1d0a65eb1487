#!/usr/bin/env bash
# Remakes the pictures of the piece kept beside this script: the icon at every size Windows and the
# desktop menus ask for (icon-SIZE.png) and the screenshot (screenshot.png). They are stills drawn
# by quillmere-capture, cropped and scaled by ImageMagick, and kept in the sources so that a
# release build draws nothing and its bytes never depend on the machine's Vulkan device.
#
#   packaging/images/make-images.sh
#
# Draws with Mesa's software device (lavapipe) unless VK_DRIVER_FILES names another driver, and
# builds build/release/quillmere-capture first when it is missing.
set -euo pipefail
images=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$images/../.." && pwd)
capture=$root/build/release/quillmere-capture
export VK_DRIVER_FILES=${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}

# The icon: the burst of the field 28 s into the run, just above its reflection.
icon_second=28
icon_crop=420x420+810+190  # of the 1920x1080 still
icon_sizes=(16 24 32 48 64 128 256)
# The screenshot: 22 s into the run, the Julia set's field behind the opening words of the text.
screenshot_second=22
screenshot_size=1280x720

if [ ! -x "$capture" ]; then
    "$root/scripts/build-release.sh" quillmere-capture
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The capture's progress is kept out of sight unless it fails.
draw_still() {
    if ! "$capture" "$@" >"$scratch/capture.log" 2>&1; then
        cat "$scratch/capture.log" >&2
        exit 1
    fi
}
draw_still --still "$icon_second" --stills-dir "$scratch/icon"
draw_still --size "$screenshot_size" --still "$screenshot_second" --stills-dir "$scratch/screenshot"

# No metadata and no time chunks, so that remaking the same pictures gives the same bytes.
png_options=(-strip -define "png:exclude-chunks=date,time" -define png:compression-level=9)
icon_still=$scratch/icon/still-$icon_second.000.png
for size in "${icon_sizes[@]}"; do
    convert "$icon_still" -crop "$icon_crop" +repage -filter Lanczos -resize "${size}x$size" \
        "${png_options[@]}" "$images/icon-$size.png"
done
convert "$scratch/screenshot/still-$screenshot_second.000.png" "${png_options[@]}" \
    "$images/screenshot.png"
echo "Remade the icon (${icon_sizes[*]} px) and the screenshot in $images"
