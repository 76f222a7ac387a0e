#!/bin/bash
# Installs what is needed, builds, starts a Firebird server on loopback for the
# networked tests, runs every test and stops the server again.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
export TILO_TEST_FB_PASSWORD="${TILO_TEST_FB_PASSWORD:-tilotest}"
scripts/firebird-server.sh start
trap 'scripts/firebird-server.sh stop' EXIT
cd build
ctest --output-on-failure -j2 --timeout 900 "$@"
