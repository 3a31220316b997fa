#!/usr/bin/env bash
# Runs the export of a default style with vv-render and the comparable chain of the peers
# (libvips' C++ pipeline and ImageMagick 6) on the same 12 MP photo in the same run, then prints
# the times and the ratios.
#
#   bench/peers.sh [BUILD_DIR] [PHOTO.jpg]
#
# BUILD_DIR defaults to build/, PHOTO to a generated 4000 x 3000 test JPEG. Environment:
#   STYLE=Dariz   the default style exported      THREADS=8   worker threads of every program
#   RUNS=5        timed runs (after one warm-up)
# Needs the "benchmarks" packages of scripts/setup.sh (libvips-tools, libvips-dev, imagemagick,
# libjpeg-turbo-progs, hyperfine). Outputs go to a scratch folder in /dev/shm when it exists, so
# the disk is not in the numbers. Every output is JPEG Q90 with 4:2:0 chroma.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
style="${STYLE:-Dariz}"
threads="${THREADS:-8}"
runs="${RUNS:-5}"
scratch_parent=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_parent=/dev/shm
scratch="$(mktemp -d "$scratch_parent/vv-peers.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# The binary of the ImageMagick 6 package itself: another "convert" may come first on PATH.
im=/usr/bin/convert-im6.q16
for tool in "$build/vv-render" "$im" vips pkg-config g++; do
  command -v "$tool" >/dev/null 2>&1 || { echo "peers: $tool is missing (see scripts/setup.sh, benchmarks)" >&2; exit 1; }
done
pkg-config --exists vips-cpp || { echo "peers: libvips-dev is missing" >&2; exit 1; }

photo="${2:-}"
if [ -z "$photo" ]; then
  photo="$scratch/test.jpg"
  echo "peers: generating the 4000 x 3000 test photo"
  "$im" -seed 42 -size 4000x3000 plasma:fractal -attenuate 0.4 +noise Gaussian \
    -sampling-factor 2x2 -quality 90 "$photo"
fi

g++ -O2 -o "$scratch/vips_chain" "$root/bench/peers/vips_chain.cpp" $(pkg-config --cflags --libs vips-cpp)

# Mean wall time in ms of a command line: hyperfine when present, otherwise a timing loop.
mean_ms() {
  if command -v hyperfine >/dev/null 2>&1; then
    hyperfine -N --warmup 1 --runs "$runs" --export-json "$scratch/h.json" "$1" >/dev/null 2>&1 ||
      hyperfine --warmup 1 --runs "$runs" --export-json "$scratch/h.json" "$1" >/dev/null
    python3 -c 'import json,sys; print("%.1f" % (1000*json.load(open(sys.argv[1]))["results"][0]["mean"]))' "$scratch/h.json"
  else
    bash -c "$1" >/dev/null 2>&1
    local start end
    start=$(date +%s%N)
    for _ in $(seq "$runs"); do bash -c "$1" >/dev/null 2>&1; done
    end=$(date +%s%N)
    echo "scale=1; ($end - $start) / 1000000 / $runs" | bc
  fi
}

export VIPS_CONCURRENCY="$threads" MAGICK_THREAD_LIMIT="$threads" OMP_NUM_THREADS="$threads"
styles="$build/resources/Default Styles"
[ -f "$styles/$style.pvf" ] || styles="$root/resources/Default Styles"

echo "peers: photo $photo, style $style, $threads threads, $runs runs"
floor=""
if command -v djpeg >/dev/null && command -v cjpeg >/dev/null; then
  floor=$(mean_ms "bash -c 'djpeg \"$photo\" | cjpeg -quality 90 -sample 2x2 > \"$scratch/floor.jpg\"'")
fi
vv_export=$(mean_ms "\"$build/vv-render\" --style \"$styles/$style.pvf\" --threads $threads --quality 90 \"$photo\" \"$scratch/vv.jpg\"")
vips_export=$(mean_ms "\"$scratch/vips_chain\" export \"$photo\" \"$scratch/vips.jpg\"")
im_export=$(mean_ms "$im \"$photo\" -function Polynomial 1.2,-0.0784 -modulate 100,130,100 -unsharp 0x1.5+1+0 -attenuate 0.5 +noise Gaussian \( -size 4000x3000 radial-gradient:white-gray30 \) -compose multiply -composite -sampling-factor 2x2 -quality 90 \"$scratch/im.jpg\"")

# Processing alone: vv-render's best render phase against libvips' chain on a decoded picture.
vv_process=$("$build/vv-render" --style "$styles/$style.pvf" --threads "$threads" --repeat "$runs" \
  "$photo" "$scratch/vv.jpg" | sed -n 's/.*: best \([0-9.]*\) ms.*/\1/p')
vips_process=$("$scratch/vips_chain" compute "$photo" "$runs" | sed -n 's/compute \([0-9.]*\) ms/\1/p')
phases=$("$build/vv-render" --style "$styles/$style.pvf" --threads "$threads" --quality 90 "$photo" "$scratch/vv.jpg" |
  grep '^phases' || true)

ratio() { echo "scale=2; $1 / $2" | bc; }
echo
printf '%-52s %10s\n' "export (decode + style + encode), mean" "ms"
[ -n "$floor" ] && printf '%-52s %10s\n' "JPEG codec floor (djpeg | cjpeg)" "$floor"
printf '%-52s %10s\n' "vv-render, $style" "$vv_export"
printf '%-52s %10s\n' "libvips C++, five-step chain" "$vips_export"
printf '%-52s %10s\n' "ImageMagick 6, five-step chain" "$im_export"
echo "vv-render $phases"
echo
printf '%-52s %10s\n' "processing alone, best" "ms"
printf '%-52s %10s\n' "vv-render render phase, $style" "$vv_process"
printf '%-52s %10s\n' "libvips C++, five-step chain in memory" "$vips_process"
echo
echo "ratio export     vv / libvips:      $(ratio "$vv_export" "$vips_export")   (target <= 1.0)"
echo "ratio export     vv / ImageMagick:  $(ratio "$vv_export" "$im_export")"
echo "ratio processing vv / libvips:      $(ratio "$vv_process" "$vips_process")   (target <= 1.0)"
