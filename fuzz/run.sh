#!/usr/bin/env bash
# `npm run fuzz`: builds every libFuzzer target (fuzz/*_fuzzer.cpp, or those
# FUZZ_TARGETS names) with clang,
# ASan and UBSan, replays its past findings, then runs all targets at once for
# FUZZ_SECONDS each (default 60) on a working copy of their seed corpora, with
# FUZZ_JOBS processes per target (default 1). Fails on any finding; a
# finding's input is left in fuzz/findings/ for fuzz/corpus/regressions/.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/fuzz/out"
work="$root/fuzz/corpus-work"
findings="$root/fuzz/findings"
cxx="${CXX_FUZZ:-clang++-14}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_JOBS:-1}"

# libFuzzer's runtime comes with Debian's libclang-rt package, not with clang.
if ! command -v "$cxx" >/dev/null || ! dpkg -s libclang-rt-14-dev >/dev/null 2>&1; then
  echo "== installing clang-14 and its fuzzer runtime"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y clang-14 libclang-rt-14-dev
fi

mkdir -p "$out" "$work" "$findings"
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -I"$root/src" -I"$root"
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)

# FUZZ_TARGETS (names without _fuzzer, space-separated) picks some of them.
targets=()
for target_src in "$root"/fuzz/*_fuzzer.cpp; do
  target="$(basename "$target_src" .cpp)"
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" ${target%_fuzzer} "* ]]; then continue; fi
  targets+=("$target")
done

# What the native tests link: the core and the bridge layer (src/bridge and the flat program).
sources=("$root"/src/core/*.cpp "$root"/src/addon/flat_*.cpp)
for source in "$root"/src/bridge/*.cpp; do [ -e "$source" ] && sources+=("$source"); done

echo "== building ${targets[*]}"
pids=()
for target in "${targets[@]}"; do
  "$cxx" "${flags[@]}" "$root/fuzz/$target.cpp" "${sources[@]}" -o "$out/$target" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

# Each target runs in its own directory, so crash files and the logs of
# its jobs stay apart.
run_target() {
  local target="$1" corpus="${1%_fuzzer}"
  local dir="$out/run-$corpus"
  rm -rf "$dir" && mkdir -p "$dir" "$work/$corpus"
  if [ -d "$root/fuzz/corpus/$corpus" ]; then cp -n "$root/fuzz/corpus/$corpus"/* "$work/$corpus/" 2>/dev/null || true; fi
  if [ -d "$root/fuzz/corpus/regressions/$corpus" ]; then
    "$out/$target" -runs=0 "$root/fuzz/corpus/regressions/$corpus" >"$dir/regressions.log" 2>&1 ||
      { echo "== $target fails on a past finding"; cat "$dir/regressions.log"; return 1; }
  fi
  local options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/$corpus-")
  if [ "$jobs" -gt 1 ]; then options+=(-jobs="$jobs" -workers="$jobs"); fi
  (cd "$dir" && "$out/$target" "${options[@]}" "$work/$corpus" >"$dir/fuzz.log" 2>&1)
}

echo "== running each target for ${seconds}s, $jobs job(s) each"
pids=()
for target in "${targets[@]}"; do
  run_target "$target" &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  corpus="${target%_fuzzer}"
  if wait "${pids[$i]}"; then result="ok"; else result="FINDING"; status=1; fi
  logs=("$out/run-$corpus"/fuzz*.log)
  runs=$(cat "${logs[@]}" | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
  cov=$(cat "${logs[@]}" | sed -n 's/^#[0-9]*.*cov: \([0-9]*\).*/\1/p' | sort -n | tail -1)
  echo "== $target: $result, $runs executions, coverage ${cov:-?} edges"
  if [ "$result" != ok ]; then grep -h -A25 -E "ERROR|SUMMARY|deadly" "${logs[@]}" | head -60; fi
done
exit "$status"
