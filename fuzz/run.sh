#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS
# (default 60) on a working copy of its seed corpus.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/fuzz/out"
work="$root/fuzz/corpus-work"
cxx="${CXX_FUZZ:-clang++-14}"
seconds="${FUZZ_SECONDS:-60}"
mkdir -p "$out" "$work"

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -I"$root/src"
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)

for target_src in "$root"/fuzz/*_fuzzer.cpp; do
  target="$(basename "$target_src" .cpp)"
  corpus="${target%_fuzzer}"
  echo "== building $target"
  "$cxx" "${flags[@]}" "$target_src" "$root"/src/core/*.cpp -o "$out/$target"
  mkdir -p "$work/$corpus"
  if [ -d "$root/fuzz/corpus/$corpus" ]; then cp -n "$root/fuzz/corpus/$corpus"/* "$work/$corpus/" 2>/dev/null || true; fi
  echo "== running $target for ${seconds}s"
  (cd "$out" && "./$target" -max_total_time="$seconds" -print_final_stats=1 "$work/$corpus")
done
