#!/bin/bash
# Installs what is needed, checks that the includes of src/ follow the layers,
# builds, starts a Firebird server on loopback for the networked tests, runs
# every test and stops the server again.
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
scripts/install-deps.sh
scripts/check-layers.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
export TILO_TEST_FB_PASSWORD="${TILO_TEST_FB_PASSWORD:-tilotest}"
"$ROOT/scripts/firebird-server.sh" start
trap '"$ROOT/scripts/firebird-server.sh" stop || true' EXIT
cd build
ctest --output-on-failure -j2 --timeout 900 "$@"
