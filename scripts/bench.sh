#!/bin/bash
# Installs what is needed, builds the benchmarks in Release, builds (or takes
# from /tmp/tilo-bench-cache) the generated shops and runs bench_till, which
# prints for each operation the median of the till, the median of the same SQL
# through bare fbclient, their ratio, and how each cost grows with the shop.
#   scripts/bench.sh [--rebuild] [--quick] [--shops=S,M,L] [Google Benchmark options]
#   scripts/bench.sh --list [--quick] [Google Benchmark options]
#   scripts/bench.sh --layout [--quick] [Google Benchmark options]
# --rebuild builds the shops again; --quick runs fewer repetitions; --list
# runs bench_list instead (the list model on the large shop), --layout
# bench_layout (the receipt layout editor on the large shop).
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD="${TILO_BENCH_BUILD:-build-bench}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTILO_BUILD_TESTS=OFF >/dev/null
if [ "$1" = --list ]; then
  shift
  cmake --build "$BUILD" --target bench_list
  exec "$BUILD/bench/list/bench_list" "$@"
fi
if [ "$1" = --layout ]; then
  shift
  cmake --build "$BUILD" --target bench_layout
  exec "$BUILD/bench/layout/bench_layout" "$@"
fi
cmake --build "$BUILD" --target bench_till
exec "$BUILD/bench/till/bench_till" "$@"
