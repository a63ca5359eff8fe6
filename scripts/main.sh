#!/usr/bin/env bash
# Main job: builds the framework with its host tool and runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"

ensure_packages cmake make g++ libboost-dev libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev

build="$root/build/main"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNOLT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nolt_jobs)" >/dev/null
"$build/bin/nolt-plugins" "$@"
