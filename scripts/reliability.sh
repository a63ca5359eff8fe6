#!/usr/bin/env bash
# Reliability runs beside the test suite:
#   tsan      builds the concurrency tests with ThreadSanitizer (the build option NOLT_TSAN) and
#             runs them: every thread makes its first call of the process-wide one-time state at
#             the same moment, threads add and remove dependents, eight threads fetch and give
#             back services with lookups in between, reload() runs beside four threads using a
#             service, sixteen first calls name two directories, a first call waits for a slow
#             build, and plugin code calls back into the framework.
#   valgrind  runs the host tool's `list` and `service` over the sample plugins under valgrind's
#             memcheck: no error, nothing definitely or indirectly lost. Where the tool is not
#             built, a test program that loads real plugin libraries runs instead.
#   all       both (the default).
# Exits non-zero on any finding.
#
# Environment: NOLT_TSAN_BUILD (default build/tsan), NOLT_VALGRIND_BUILD (default build/linux: the
# Linux leg's build is reused when it exists).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"
jobs=$(nolt_jobs)
what=${1:-all}
case "$what" in
    tsan | valgrind | all) ;;
    *)
        echo "usage: $0 [tsan|valgrind|all]" >&2
        exit 2
        ;;
esac

ensure_packages cmake make g++ libboost-dev libgtest-dev libgmock-dev libcli11-dev \
    nlohmann-json3-dev valgrind || exit 1

configure_and_build() {
    local dir=$1 log=$2
    shift 2
    mkdir -p "$dir"
    if ! cmake -S "$root" -B "$dir" -DNOLT_WERROR=ON "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "configuring $dir failed" >&2
        return 1
    fi
}

tsan_run() {
    local dir=${NOLT_TSAN_BUILD:-$root/build/tsan}
    local programs="reliability_concurrency_tests reliability_concurrent_service_tests \
        reliability_concurrent_reload_tests reliability_concurrent_directories_tests \
        reliability_lifecycle_tests reliability_reentrant_tests"
    echo "== ThreadSanitizer: concurrent first use, services, reloads and directories ($dir)"
    # The project's own option instruments every target; the flags of a tree configured by hand
    # before it are cleared.
    configure_and_build "$dir" "$dir/configure.log" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOLT_TSAN=ON \
        -DCMAKE_C_FLAGS= -DCMAKE_CXX_FLAGS= -DCMAKE_EXE_LINKER_FLAGS= -DCMAKE_SHARED_LINKER_FLAGS= \
        -DCMAKE_MODULE_LINKER_FLAGS= || return 1
    local program
    for program in $programs; do
        cmake --build "$dir" -j"$jobs" --target "$program" || return 1
    done
    # The scanner's cache of verdicts stays in the build tree, as in the test suite.
    export XDG_CACHE_HOME="$dir/test-cache"
    # A report fails the run; each program is run several times, since a race shows only when the
    # threads actually meet.
    local i
    for i in 1 2 3 4 5; do
        for program in $programs; do
            if ! TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1" \
                "$dir/bin/$program" --gtest_brief=1; then
                echo "ThreadSanitizer run $i of $program failed" >&2
                return 1
            fi
        done
    done
    echo "   no data race in 5 runs of each"
}

# memcheck NAME COMMAND...: one run; any error or lost block fails it.
memcheck() {
    local name=$1
    shift
    local log="$valgrind_dir/valgrind-$name.log"
    echo "   \$ $*"
    if ! valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
        --errors-for-leak-kinds=definite,indirect --error-exitcode=99 --track-origins=yes \
        --log-file="$log" "$@" >"$valgrind_dir/valgrind-$name.out" 2>&1; then
        echo "valgrind found errors or lost memory in $name (log: $log):" >&2
        tail -n 60 "$log" >&2
        tail -n 20 "$valgrind_dir/valgrind-$name.out" >&2
        return 1
    fi
    grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|All heap blocks' "$log" | sed 's/^==[0-9]*== /      /'
}

valgrind_run() {
    valgrind_dir=${NOLT_VALGRIND_BUILD:-$root/build/linux}
    echo "== valgrind memcheck ($valgrind_dir)"
    if [ ! -f "$valgrind_dir/CMakeCache.txt" ]; then
        configure_and_build "$valgrind_dir" "$valgrind_dir/configure.log" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo || return 1
    fi
    cmake --build "$valgrind_dir" -j"$jobs" || return 1
    local tool="$valgrind_dir/bin/nolt-plugins"
    # The scanner's cache of verdicts stays in the build tree; the scanner process, which memcheck
    # does not follow, checks the plugins before the tool loads them.
    export XDG_CACHE_HOME="$valgrind_dir/valgrind-cache"
    rm -rf "$XDG_CACHE_HOME"
    if [ -x "$tool" ]; then
        # Without --dir the tool searches the framework library's folder, where the sample
        # plugins are built.
        memcheck list "$tool" list || return 1
        memcheck service "$tool" service check 10 2023 || return 1
    else
        echo "   no host tool built; running a test program that loads real plugins instead"
        memcheck hostile "$valgrind_dir/bin/reliability_hostile_tests" --gtest_brief=1 || return 1
    fi
}

status=0
if [ "$what" = tsan ] || [ "$what" = all ]; then
    tsan_run || status=1
fi
if [ "$what" = valgrind ] || [ "$what" = all ]; then
    valgrind_run || status=1
fi
[ $status -eq 0 ] && echo "reliability runs: no finding"
exit $status
