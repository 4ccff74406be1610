#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UBSan) and runs
# each for a number of executions or seconds; prints executions, coverage and
# crashes per target. A crashing input is kept in
# <build>/fuzz/crashes/<target>/ (with the sanitizer's report beside it);
# what the runs learn goes into <build>/fuzz/work/<target>/.
#
#   scripts/fuzz.sh [-r RUNS | -t SECONDS] [-j PARALLEL] [-b BUILD_DIR] [-n] [TARGET...]
#
# -n runs the targets as built (no build first, e.g. while other runs go on).
# Without targets every target in <build>/fuzz/targets/ runs (each declares
# itself there with velk_fuzz_target, so a new target needs no change here).
# At most PARALLEL targets (default 4) run at a time, one core each.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=100000
seconds=
parallel=4
build=build/fuzz
no_build=
while getopts "r:t:j:b:nh" opt; do
  case $opt in
    r) runs=$OPTARG; seconds= ;;
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    b) build=$OPTARG ;;
    n) no_build=1 ;;
    *) sed -n '2,15p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

if [[ -z $no_build ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$build" -j "${VELK_JOBS:-4}" --target velk_fuzz_all >"$build/fuzz-build.log" 2>&1 ||
    { tail -30 "$build/fuzz-build.log"; echo "fuzz: build failed"; exit 1; }
fi

targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in "$build"/fuzz/targets/*.txt; do targets+=("$(basename "$f" .txt)"); done
fi

# One target: a fresh work corpus seeded from the committed corpus, the build's
# seeds and the regression inputs; the libFuzzer log goes beside it.
run_one() {
  local name=$1 desc="$build/fuzz/targets/$1.txt"
  [[ -f $desc ]] || { echo "fuzz: no target $name"; return 1; }
  local binary seeds corpus regressions
  binary=$(sed -n 's/^binary=//p' "$desc")
  seeds=$(sed -n 's/^seeds=//p' "$desc")
  corpus=$(sed -n 's/^corpus=//p' "$desc")
  regressions=$(sed -n 's/^regressions=//p' "$desc")
  local work="$build/fuzz/work/$name" crashes="$build/fuzz/crashes/$name"
  mkdir -p "$work/corpus" "$crashes"
  local limit=(-runs="$runs")
  [[ -n $seconds ]] && limit=(-max_total_time="$seconds")
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$binary" "${limit[@]}" -timeout=30 -rss_limit_mb=2560 -malloc_limit_mb=2560 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$crashes/" \
      "$work/corpus" "$seeds" "$corpus" "$regressions" >"$work/log.txt" 2>&1 || true
  local execs cov ft found
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log.txt" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$work/log.txt" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$work/log.txt" | tail -1 | cut -d' ' -f2)
  found=$(find "$crashes" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' -o -name 'slow-unit-*' \) | wc -l)
  if grep -qE '^==[0-9]+==ERROR|runtime error|fuzz check failed|ERROR: libFuzzer' "$work/log.txt"; then
    grep -m1 -E 'SUMMARY|fuzz check failed|ERROR: libFuzzer' "$work/log.txt" >"$crashes/last-report.txt" || true
    cp "$work/log.txt" "$crashes/last-log.txt"
  fi
  printf '%-12s executions %10s  coverage %6s edges %7s features  crashes %s\n' \
    "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$found"
}

if [[ -n $seconds ]]; then each="$seconds s"; else each="$runs runs"; fi
echo "fuzz: ${#targets[@]} targets, $each each, $parallel at a time"
active=0
for t in "${targets[@]}"; do
  run_one "$t" &
  active=$((active + 1))
  if ((active >= parallel)); then
    wait -n || true
    active=$((active - 1))
  fi
done
wait
echo "fuzz: crashing inputs (if any) are in $build/fuzz/crashes/<target>/; keep each, once mended, in tests/fuzz/regressions/<target>/"
