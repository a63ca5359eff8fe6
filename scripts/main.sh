#!/usr/bin/env bash
# Main job: builds the framework, its host tool and the sample plugins, and runs the tool. Without
# arguments it shows the plugins found, loaded and used; with arguments it runs nolt-plugins with
# them (try: bash scripts/main.sh --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"

ensure_packages cmake make g++ libboost-dev libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev

build="$root/build/main"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNOLT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nolt_jobs)" >/dev/null
tool="$build/bin/nolt-plugins"
if [ $# -gt 0 ]; then
    exec "$tool" "$@"
fi
# By default: the plugins found, loaded (or why not) and registered, then one service fetched from
# a plugin and given back, with the framework's log lines on standard error.
echo "\$ nolt-plugins --log info list"
"$tool" --log info list 2>&1
echo
echo "\$ nolt-plugins --log info service check 10 2023"
"$tool" --log info service check 10 2023 2>&1
