#!/bin/bash
# Installs what is needed, builds the benchmarks in Release, builds (or takes
# from /tmp/tilo-bench-cache) the generated shops and runs bench_till, which
# prints for each operation the median of the till, the median of the same SQL
# through bare fbclient, their ratio, and how each cost grows with the shop.
#   scripts/bench.sh [--rebuild] [--quick] [--shops=S,M,L] [Google Benchmark options]
#   scripts/bench.sh --NAME [--quick] [Google Benchmark options]
# --rebuild builds the shops again; --quick runs fewer repetitions. --NAME runs
# bench_NAME instead, on the large shop:
#   --list       the list model
#   --takings    the till recap and its printouts
#   --catalogue  the article list, the article search, the record form and the in-use check
#   --parties    the customer list, its filter, deletion check and listing
#   --layout     the receipt layout editor: loading, preview of the last ticket, saving
#   --pricing    the promotion list, an article's promotions and bands, a save
#   --users      the vendor list and the rights window with 200 vendors (on the small shop)
#   --stock      the stock statements, the movement list and the stock quantity rebuild
#   --printouts  the article list printout, shelf labels and the barcode label
#   --documents  the ticket list, its last row and search jump, the line chooser
#   --dbtools    backup, restore, the SQL console's first rows and a switch of database
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD="${TILO_BENCH_BUILD:-build-bench}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTILO_BUILD_TESTS=OFF >/dev/null
case "$1" in
--list | --takings | --catalogue | --parties | --layout | --pricing | --users | --stock | --printouts | --documents | --dbtools)
  name="${1#--}"
  shift
  cmake --build "$BUILD" --target "bench_$name"
  exec "$BUILD/bench/$name/bench_$name" "$@"
  ;;
esac
cmake --build "$BUILD" --target bench_till
exec "$BUILD/bench/till/bench_till" "$@"
