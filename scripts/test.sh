#!/bin/bash
# Installs what is needed, checks that the includes of src/ follow the layers,
# checks the format of the C++ files this branch
# changed, builds with warnings as errors, starts a Firebird server on loopback
# for the networked tests, runs the tests that need no window again in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/), then
# every test, and stops the server.
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
scripts/install-deps.sh
scripts/check-layers.sh
scripts/check-format.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILO_WERROR=ON >/dev/null
cmake --build build
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILO_SANITIZE=ON -DTILO_BUILD_BENCH=OFF \
  >/dev/null
cmake --build build-sanitize --target tilo_headless_tests
export TILO_TEST_FB_PASSWORD="${TILO_TEST_FB_PASSWORD:-tilotest}"
"$ROOT/scripts/firebird-server.sh" start
trap '"$ROOT/scripts/firebird-server.sh" stop || true' EXIT
sanitized=0
(cd build-sanitize && ctest --output-on-failure -j2 --timeout 900 -L headless "$@") || sanitized=$?
cd build
ctest --output-on-failure -j2 --timeout 900 "$@"
if [ $sanitized -ne 0 ]; then
  echo "The sanitized run of the tests without windows failed (build-sanitize/, above)." >&2
  exit $sanitized
fi
