#!/usr/bin/env bash
# Runs every test: the Linux build, the 32-bit Windows build under Wine, and the bounded fuzz
# runs. Installs what is missing first. Exits non-zero when anything fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"
jobs=$(nolt_jobs)
out="$root/build"
mkdir -p "$out"

ensure_packages cmake make g++ libboost-dev libgtest-dev libgmock-dev libcli11-dev \
    nlohmann-json3-dev pkg-config clang libclang-rt-14-dev \
    g++-mingw-w64-i686-posix wine wine32:i386 || exit 1

failed_steps=()
total_passed=0
total_failed=0

# ctest_counts LOG OK: adds the counts of ctest's closing line to the totals; a step without one
# counts as one test.
ctest_counts() {
    local line passed all
    line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
    if [ -z "$line" ]; then
        if [ "$2" = ok ]; then
            total_passed=$((total_passed + 1))
        else
            total_failed=$((total_failed + 1))
        fi
    else
        all=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
        local fails
        fails=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
        passed=$((all - fails))
        total_passed=$((total_passed + passed))
        total_failed=$((total_failed + fails))
    fi
}

# step NAME COMMAND...: runs one step, keeps its log, records a failure.
step() {
    local name=$1
    shift
    echo "== $name"
    local log="$out/$name.log"
    local started=$SECONDS
    if "$@" >"$log" 2>&1; then
        echo "   ok in $((SECONDS - started)) s: $(tail -n 1 "$log")"
        ctest_counts "$log" ok
    else
        echo "   FAILED in $((SECONDS - started)) s: $name (log: $log)"
        tail -n 60 "$log" | sed 's/^/   | /'
        failed_steps+=("$name")
        ctest_counts "$log" failed
    fi
}

build_and_test() {
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" -DNOLT_WERROR=ON "$@" &&
        cmake --build "$dir" -j"$jobs" &&
        (cd "$dir" && ctest --output-on-failure -j"$jobs")
}

linux_leg() { build_and_test "$out/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo; }

# AddressSanitizer with UndefinedBehaviorSanitizer over the whole Linux suite, leaks checked.
sanitize_leg() {
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:check_initialization_order=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        build_and_test "$out/sanitize" -DCMAKE_BUILD_TYPE=Debug -DNOLT_SANITIZE=ON
}

windows_leg() {
    local dir="$out/windows"
    # The first Wine start creates the prefix; do it once before tests run in parallel.
    WINEDEBUG=-all wineboot --init >/dev/null 2>&1
    wineserver -w 2>/dev/null
    # Built as RelWithDebInfo without the debug information, which no test under Wine reads and
    # which costs a third of the cross build.
    cmake -S "$root" -B "$dir" -DNOLT_WERROR=ON \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" &&
        cmake --build "$dir" -j"$jobs" || return 1
    # Wine's own services, started by the first Wine program, keep that program's standard output
    # and error open for as long as the Wine server runs, and ctest waits for the test that
    # started them until then. Start them here with nothing attached, keep the server running
    # while the tests run, and end it after them.
    wineserver -p </dev/null >/dev/null 2>&1
    WINEDEBUG=-all wineboot </dev/null >/dev/null 2>&1
    local status=0
    (cd "$dir" && ctest --output-on-failure -j"$jobs") || status=$?
    wineserver -k 2>/dev/null
    return "$status"
}

fuzz_runs() {
    if [ -x "$root/scripts/fuzz.sh" ]; then
        NOLT_FUZZ_BUILD="$out/fuzz" "$root/scripts/fuzz.sh"
    else
        echo "no fuzz targets"
    fi
}

# ThreadSanitizer over the concurrent first use; valgrind over the host tool (reuses the Linux build).
tsan_run() { NOLT_TSAN_BUILD="$out/tsan" "$root/scripts/reliability.sh" tsan; }
valgrind_run() { NOLT_VALGRIND_BUILD="$out/linux" "$root/scripts/reliability.sh" valgrind; }

step linux linux_leg
step sanitize sanitize_leg
step tsan tsan_run
step valgrind valgrind_run
step windows windows_leg
step fuzz fuzz_runs

echo
if [ ${#failed_steps[@]} -ne 0 ]; then
    echo "failed steps: ${failed_steps[*]}"
    echo "tests: $total_passed passed, $total_failed failed"
    exit 1
fi
echo "tests: $total_passed passed, $total_failed failed"
