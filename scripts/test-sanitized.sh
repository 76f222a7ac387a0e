#!/bin/bash
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-sanitize/), starts a Firebird server on
# loopback and runs the tests that need no window (label "headless") there.
# Extra arguments go to ctest.
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
scripts/install-deps.sh
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILO_SANITIZE=ON -DTILO_BUILD_BENCH=OFF \
  >/dev/null
cmake --build build-sanitize --target tilo_headless_tests
export TILO_TEST_FB_PASSWORD="${TILO_TEST_FB_PASSWORD:-tilotest}"
"$ROOT/scripts/firebird-server.sh" start
trap '"$ROOT/scripts/firebird-server.sh" stop || true' EXIT
cd build-sanitize
ctest --output-on-failure -j2 --timeout 900 -L headless "$@"
