#!/usr/bin/env bash
# Peak memory of the window program handed many photos at once, as a file manager's "open with"
# on a selection does: N copies of one 12 MP JPEG on the command line, the program run headless
# for a fixed number of frames, its peak resident size measured with /usr/bin/time.
#
#   bench/intake_memory.sh [BUILD_DIR] [N]
#
# BUILD_DIR defaults to build/, N to 100. Prints the peak in MB and how many photos the program
# took in (its "statTotalPhotosLoaded" counter).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
count="${2:-100}"
frames="${FRAMES:-2400}"
for tool in "$build/vavivazir" /usr/bin/time; do
  [ -x "$tool" ] || { echo "intake_memory: $tool is missing" >&2; exit 1; }
done
scratch="$(mktemp -d /tmp/vv-intake-memory.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT

# One 4000 x 3000 photo (a horizontal ramp).
python3 - "$scratch/photo.ppm" <<'PY'
import sys
w, h = 4000, 3000
with open(sys.argv[1], "wb") as f:
    f.write(b"P6 %d %d 255\n" % (w, h))
    row = bytes((x * 255 // w) for x in range(w) for _ in range(3))
    for y in range(h):
        f.write(row)
PY
command -v convert >/dev/null 2>&1 || { echo "intake_memory: ImageMagick's convert is needed to make the photo" >&2; exit 1; }
convert "$scratch/photo.ppm" -quality 90 "$scratch/photo.jpg"
mkdir "$scratch/photos"
for i in $(seq 1 "$count"); do cp "$scratch/photo.jpg" "$scratch/photos/p$i.jpg"; done

SDL_VIDEODRIVER=offscreen /usr/bin/time -v "$build/vavivazir" --no-single-instance \
  --documents "$scratch/docs" --config "$scratch/config" --pictures "$scratch/pictures" \
  --dialogs script --frames "$frames" "$scratch"/photos/*.jpg >"$scratch/out.txt" 2>"$scratch/time.txt"
peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$scratch/time.txt")
loaded=$(sed -n 's/^statTotalPhotosLoaded=//p' "$scratch/config/defaults" 2>/dev/null || true)
echo "$count photos of 12 MP handed over at once: peak $((peak_kb / 1024)) MB, ${loaded:-0} taken in"
