#!/bin/bash
# Installs what is needed, checks that the includes of src/ follow the layers
# and the format of the C++ files this branch changed, builds with warnings as
# errors, starts a Firebird server on loopback for the networked tests, runs
# every test and stops the server. The sanitized run is scripts/test-sanitized.sh:
# a second build of everything and the tests under the sanitizers take the
# whole command well past 15 minutes on a two-core machine.
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
scripts/install-deps.sh
scripts/check-layers.sh
scripts/check-format.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILO_WERROR=ON >/dev/null
cmake --build build
export TILO_TEST_FB_PASSWORD="${TILO_TEST_FB_PASSWORD:-tilotest}"
"$ROOT/scripts/firebird-server.sh" start
trap '"$ROOT/scripts/firebird-server.sh" stop || true' EXIT
cd build
ctest --output-on-failure -j2 --timeout 900 "$@"
