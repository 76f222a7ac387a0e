#!/bin/bash
# Installs what is needed, builds and starts Tilo on an embedded database in
# the program folder ($TILO_HOME, default ~/.local/share/tilo).
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tilo
exec build/tilo "$@"
