#!/usr/bin/env bash
# Builds the JSON reader fuzzers (tests/fuzz) with clang, libFuzzer, ASan and UBSan in a build
# folder of their own and runs each for the given seconds (default 200), seeded from
# tests/fuzz/seeds. A finding stops its target and leaves the input in the work folder;
# the script then ends with a failure.
#   scripts/fuzz.sh [seconds per target] [target...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PALVERO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
work="${PALVERO_FUZZ_WORK_DIR:-$build/runs}"
seconds="${1:-200}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_json_text fuzz_records fuzz_replies)

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
cmake -S "$root" -B "$build" -G Ninja -DPALVERO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"${PALVERO_JOBS:-2}" --target "${targets[@]}"

# The readers convert local times; a fixed zone keeps glibc from re-reading it on every call.
export TZ=Europe/Berlin
# The readers allocate a great deal: no fill of new blocks, a smaller quarantine and short
# allocation stacks triple the speed; overruns and use after free are caught all the same.
export ASAN_OPTIONS="${ASAN_OPTIONS:-max_malloc_fill_size=0:quarantine_size_mb=16:malloc_context_size=2}"
failed=0
for target in "${targets[@]}"; do
  corpus="$work/$target/corpus"
  mkdir -p "$corpus" "$work/$target/findings"
  echo "== $target: ${seconds} s"
  if ! "$build/tests/fuzz/$target" "$corpus" "$root/tests/fuzz/seeds" \
      -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$work/$target/findings/" >"$work/$target/log" 2>&1; then
    failed=1
    echo "   FINDING: see $work/$target/log and $work/$target/findings/"
  fi
  grep -E '^#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb' "$work/$target/log" | sed 's/^/   /' || true
  echo "   corpus: $(ls "$corpus" | wc -l) inputs"
done
exit "$failed"
