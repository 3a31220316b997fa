#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each one for a bounded time from its seed corpus. Fails on any crash, leak, timeout or
# out-of-memory report; the input that caused it is kept in <build>/fuzz/artifacts/.
#
#   VV_FUZZ_BUILD    build folder (default build-fuzz)
#   VV_FUZZ_SECONDS  seconds per harness (default 60)
#   VV_FUZZ_ONLY     run only the harnesses whose names contain this text
#   VV_FUZZ_KEEP_CORPUS=1  go on from the corpus earlier runs in the build folder left (by default
#                    each run starts from the seeds alone, so that its length stays bounded: every
#                    file of a corpus is run once before the clock starts)
#   VV_FUZZ_PARALLEL harnesses run at the same time (default: half the cores)
#   VV_JOBS          build jobs (default: all cores)
#
# Seeds: generated pictures, style documents, addresses and defaults files (fuzz_make_seeds), the
# test fixtures, the default styles, and the small files of Debian's image-library tests when they
# are installed.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${VV_FUZZ_BUILD:-build-fuzz}"
seconds="${VV_FUZZ_SECONDS:-60}"
only="${VV_FUZZ_ONLY:-}"

flags="-fsanitize=fuzzer-no-link -fno-sanitize-recover=all"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVV_FUZZ=ON -DVV_BUILD_TESTS=OFF -DVV_BUILD_BENCH=OFF \
  -DVV_SANITIZE=address,undefined,float-cast-overflow \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
# The frame generator runs during the build; its exit-time allocations are not our concern here.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j "${VV_JOBS:-$(nproc)}" --target fuzzers

case "$build" in
  /*) fuzzdir="$build/fuzz" ;;
  *) fuzzdir="$root/$build/fuzz" ;;
esac
seeds="$fuzzdir/seeds"
rm -rf "$seeds"
"$fuzzdir/fuzz_make_seeds" "$seeds"
cp tests/fixtures/*.jpg "$seeds/jpeg/" 2>/dev/null || true
cp tests/fixtures/*.png "$seeds/png/" 2>/dev/null || true
cp resources/"Default Styles"/*.pvf "$seeds/style/" 2>/dev/null || true
system_images=/usr/libexec/installed-tests/gdk-pixbuf
if [ -d "$system_images" ]; then
  # Only small files: a seed is read and decoded on every mutation.
  while IFS= read -r -d '' f; do
    case "${f,,}" in
      *.jpg|*.jpeg) cp "$f" "$seeds/jpeg/" ;;
      *.png) cp "$f" "$seeds/png/" ;;
      *.tif|*.tiff) cp "$f" "$seeds/tiff/" ;;
      *.webp) cp "$f" "$seeds/webp/" ;;
    esac
  done < <(find "$system_images" -type f -size -64k -print0)
fi

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
mkdir -p "$fuzzdir/artifacts" "$fuzzdir/logs"

# Runs one harness and reports it; the status goes to logs/NAME.status.
run_harness() {
  local name="$1" seedset="$2"
  local corpus="$fuzzdir/corpus/$name" log="$fuzzdir/logs/$name.log" status start extra=()
  [ "${VV_FUZZ_KEEP_CORPUS:-0}" = 1 ] || rm -rf "$corpus"
  mkdir -p "$corpus"
  [ -f "fuzz/$seedset.dict" ] && extra+=("-dict=$root/fuzz/$seedset.dict")
  start=$(date +%s)
  # A picture may legitimately take up to about 2 GB (2^28 pixels of 16-bit RGBA), hence the limits.
  if "$fuzzdir/$name" "$corpus" "$seeds/$seedset" "${extra[@]}" \
      -max_total_time="$seconds" -timeout=30 -rss_limit_mb=6144 -malloc_limit_mb=3072 \
      -max_len=262144 -print_final_stats=1 -artifact_prefix="$fuzzdir/artifacts/$name-" \
      >"$log" 2>&1; then
    status=ok
  else
    status=FAILED
  fi
  echo "$status" >"$fuzzdir/logs/$name.status"
  local runs cov
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo "?")
  echo "fuzz: $name $status after $(( $(date +%s) - start )) s, $runs runs, coverage $cov, corpus $(ls "$corpus" | wc -l) files (log $log)"
  if [ "$status" = FAILED ]; then
    grep -E "ERROR|SUMMARY|runtime error|Test unit written|==[0-9]+==" "$log" | head -20 || true
  fi
}

# Harnesses run side by side, one per two cores (VV_FUZZ_PARALLEL to choose).
parallel="${VV_FUZZ_PARALLEL:-$(( $(nproc) / 2 ))}"
[ "$parallel" -ge 1 ] || parallel=1
names=()
while read -r name seedset; do
  [ -n "$name" ] || continue
  if [ -n "$only" ] && [[ "$name" != *"$only"* ]]; then continue; fi
  names+=("$name")
  rm -f "$fuzzdir/logs/$name.status"
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run_harness "$name" "$seedset" &
done < "$fuzzdir/harnesses.txt"
wait

failed=()
for name in "${names[@]}"; do
  [ "$(cat "$fuzzdir/logs/$name.status" 2>/dev/null)" = ok ] || failed+=("$name")
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz: failures in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: every harness ran clean"
