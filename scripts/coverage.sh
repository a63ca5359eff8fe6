#!/usr/bin/env bash
# Coverage of the framework by the Linux test suite: builds the suite with gcov instrumentation,
# runs it, and lists every line of the framework's sources (noltplugin/) that no test executed,
# file by file with the source text, followed by gcovr's summary per file. The list is the thing
# to read: it shows the failure paths no test reaches. No coverage figure is a target.
#
# Usage: scripts/coverage.sh [report file, default build/coverage/untested.txt]
# Environment: NOLT_COVERAGE_BUILD build folder (default build/coverage).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"

ensure_packages cmake make g++ libboost-dev libgtest-dev libgmock-dev libcli11-dev \
    nlohmann-json3-dev gcovr python3 || exit 1

build=${NOLT_COVERAGE_BUILD:-$root/build/coverage}
report=${1:-$build/untested.txt}
jobs=$(nolt_jobs)
mkdir -p "$build"
# Counters of an earlier run would add up with this one.
find "$build" -name '*.gcda' -delete 2>/dev/null

if ! cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DNOLT_WERROR=ON \
        -DCMAKE_C_FLAGS="--coverage" -DCMAKE_CXX_FLAGS="--coverage" \
        -DCMAKE_EXE_LINKER_FLAGS="--coverage" -DCMAKE_SHARED_LINKER_FLAGS="--coverage" \
        -DCMAKE_MODULE_LINKER_FLAGS="--coverage" >"$build/configure.log" 2>&1; then
    cat "$build/configure.log" >&2
    echo "coverage: configuring failed" >&2
    exit 1
fi
cmake --build "$build" -j"$jobs" || { echo "coverage: building failed" >&2; exit 1; }
# A failing test still leaves its counters; the list is made either way, the exit code tells.
(cd "$build" && ctest -j"$jobs" --output-on-failure >"$build/ctest.log" 2>&1)
tests_ok=$?
tail -n 3 "$build/ctest.log"

json="$build/coverage.json"
# The framework's sources are compiled in two targets: noltplugin, and noltapi for the shared
# support classes.
if ! gcovr -r "$root" --filter "$root/noltplugin/" --exclude-unreachable-branches \
        --json "$json" --txt "$build/summary.txt" "$build/noltplugin" "$build/noltapi" >/dev/null; then
    echo "coverage: gcovr failed" >&2
    exit 1
fi

python3 - "$root" "$json" "$build/summary.txt" >"$report" <<'PY'
import json, os, sys
root, data_file, summary_file = sys.argv[1:4]
with open(data_file) as f:
    data = json.load(f)
total = 0
for entry in sorted(data["files"], key=lambda e: e["file"]):
    missing = sorted(l["line_number"] for l in entry["lines"]
                     if l["count"] == 0 and not l.get("gcovr/noncode", False))
    if not missing:
        continue
    path = os.path.join(root, entry["file"])
    try:
        with open(path, encoding="utf-8", errors="replace") as src:
            text = src.read().split("\n")
    except OSError:
        text = []
    print("== %s: %d untested lines" % (entry["file"], len(missing)))
    for n in missing:
        code = text[n - 1].rstrip() if 0 < n <= len(text) else ""
        print("%s:%d: %s" % (entry["file"], n, code))
    print()
    total += len(missing)
print("== %d untested lines in all" % total)
print()
with open(summary_file) as s:
    sys.stdout.write(s.read())
PY
echo "untested lines of the framework: $report ($(grep -Eo '^== [0-9]+ untested lines in all' "$report" | grep -Eo '[0-9]+') lines)"
if [ $tests_ok -ne 0 ]; then
    echo "coverage: some tests failed (log: $build/ctest.log)" >&2
    exit 1
fi
