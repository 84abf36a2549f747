#!/usr/bin/env bash
# `npm run test:sanitize`: the addon and the native tests built with ASan and
# UBSan, then the whole native and JS suites run against them. The normal
# Release addon is rebuilt at the end, whatever the outcome.
set -euo pipefail
cd "$(dirname "$0")/.."

addon() { npx cmake-js configure --config Release --CDASN1_NATIVE_SANITIZE="$1" --CDASN1_NATIVE_WERROR="$1" && npx cmake-js build --config Release; }
restore() { addon OFF >/dev/null; }
trap restore EXIT

addon ON
ldd build/Release/asn1_native.node | grep -q libasan || { echo "the addon was built without ASan" >&2; exit 1; }
# Node itself is not instrumented, so the ASan runtime must be loaded first.
# Leaks are checked in the native and fuzz builds: under node, LeakSanitizer
# reports V8's own memory at exit.
ASN1_NATIVE_TEST_BUILD=build-sanitize \
ASN1_NATIVE_CMAKE_FLAGS="-DASN1_NATIVE_SANITIZE=ON" \
ASN1_NATIVE_JS_PRELOAD="$(g++ -print-file-name=libasan.so)" \
  node scripts/test.js
