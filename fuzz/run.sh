#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in a build directory of
# their own and runs each one for a bounded time from its seed corpus.
#
# Usage: fuzz/run.sh [seconds-per-target] [target ...]
#   seconds default 60; targets default all.
# Environment: BUILD_DIR (default <root>/build-fuzz), JOBS (default 2),
#   FUZZ_CORPUS_DIR: where grown corpora are kept between runs (default a
#   scratch directory that is removed at the end).
# Exit status: 0 when no target found a crash, hang, leak or broken property.
# A failing input is left in <build>/fuzz-artifacts for replay:
#   <build>/fuzz/<target> <build>/fuzz-artifacts/<file>
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-fuzz}"
jobs="${JOBS:-2}"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_httprequest fuzz_multipart fuzz_cookie fuzz_urldecode fuzz_template fuzz_template_compiled)

bash "$root/scripts/install-fuzz-deps.sh"
mkdir -p "$build"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DJUDGEWEB_FUZZ=ON -DJUDGEWEB_SANITIZE=ON >"$build/fuzz-configure.log" 2>&1 \
  || { cat "$build/fuzz-configure.log"; exit 1; }
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >"$build/fuzz-build.log" 2>&1 \
  || { tail -50 "$build/fuzz-build.log"; exit 1; }

artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
corpora="${FUZZ_CORPUS_DIR:-$scratch/corpora}"

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"

failed=0
passed=0
printf '%-24s %8s %10s %8s  %s\n' target seconds runs corpus result
for target in "${targets[@]}"; do
  mkdir -p "$corpora/$target"
  log="$scratch/$target.log"
  status=ok
  # The grown corpus comes first: new inputs are written there, never into
  # the committed seeds.
  if ! (cd "$scratch" && "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
          -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
          -artifact_prefix="$artifacts/$target-" \
          "$corpora/$target" "$root/fuzz/corpus/$target") >"$log" 2>&1; then
    status=FAILED
  fi
  runs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$log" | tail -1)
  size=$(find "$corpora/$target" "$root/fuzz/corpus/$target" -type f | wc -l)
  printf '%-24s %8s %10s %8s  %s\n' "$target" "$seconds" "${runs:-?}" "$size" "$status"
  if [ "$status" = ok ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "---- $target: last lines of its log"
    tail -60 "$log"
    echo "---- failing input kept in $artifacts"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
