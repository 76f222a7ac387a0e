#!/bin/bash
# The load and fault tests at length: two tills recording many sales each, and
# many random kills, on a Firebird server of their own (so that the shared
# test server is left alone).
#   scripts/soak.sh [sales per till, default 2000] [kills, default 60]
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target test_load
export TILO_TEST_FB_PASSWORD="${TILO_TEST_FB_PASSWORD:-tilotest}"
export TILO_LOAD_SALES="${1:-2000}" TILO_LOAD_KILLS="${2:-60}"
export TILO_LOAD_SERVER_PORT="${TILO_LOAD_SERVER_PORT:-3071}"
trap 'scripts/firebird-own-server.sh stop "$TILO_LOAD_SERVER_PORT"' EXIT
TILO_SOURCE_DIR="$PWD" QT_QPA_PLATFORM=offscreen build/tests/load/test_load
