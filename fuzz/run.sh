#!/usr/bin/env bash
# Builds every libFuzzer target in fuzz/targets/ with clang (AddressSanitizer and UBSan on) in
# its own build directory, then runs each for the given number of seconds.
# Usage: fuzz/run.sh SECONDS [target...]
# Exits non-zero when a target crashes, leaks past its limits or stalls; the input that did it is
# left in fuzz/out/artifacts/<target>/ and belongs in that area's test fixtures from then on.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:?usage: fuzz/run.sh SECONDS [target...]}
shift
build="$here/fuzz/out/build"

flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
# Configured every time, so that targets added since the last run are known to the build.
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSALY_TESTS=OFF -DTESSALY_BENCH=OFF -DTESSALY_FUZZ=ON \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$here"/fuzz/targets/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
cmake --build "$build" --parallel 2 --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for target in "${targets[@]}"; do
  corpus="$here/fuzz/corpus-$target"
  artifacts="$here/fuzz/out/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  starting_inputs=()
  for start in "$here/fuzz/inputs/$target"; do
    if [ -d "$start" ]; then starting_inputs+=("$start"); fi
  done
  echo "== fuzz_$target for ${seconds}s"
  if ! "$build/fuzzers/fuzz_$target" "$corpus" "${starting_inputs[@]}" -max_total_time="$seconds" -timeout=20 \
      -rss_limit_mb=3072 -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/" \
      2>"$here/fuzz/out/$target.log"; then
    failed+=("$target")
    tail -n 60 "$here/fuzz/out/$target.log"
  else
    grep -E '^stat::number_of_executed_units|^#[0-9]+ +DONE' "$here/fuzz/out/$target.log" || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (inputs in fuzz/out/artifacts/)" >&2
  exit 1
fi
