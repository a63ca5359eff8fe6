#!/usr/bin/env bash
# Bounded fuzz runs: builds the fuzz targets of fuzz/ as libFuzzer programs with clang
# (AddressSanitizer and UndefinedBehaviorSanitizer, the framework instrumented as well) and runs
# each for a fixed time, starting from the committed corpus in fuzz/corpus/<target> without
# writing into it. Exits non-zero when a target finds a crash or the build fails; skips with a
# message when clang with libFuzzer is not installed.
#
# Usage: scripts/fuzz.sh [seconds per target, default 20]
# Environment: NOLT_FUZZ_BUILD build folder (default build-fuzz in the source tree),
#              NOLT_FUZZ_CXX / NOLT_FUZZ_CC compilers (default clang++ / clang).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [seconds per target]" >&2
    exit 2
fi
build=${NOLT_FUZZ_BUILD:-$root/build-fuzz}
targets=(unterfallart lowercase version steuernummer pathalgebra exportedsymbols scannerchannel
    verdictcache)

find_compiler() {
    local candidate
    for candidate in "$@"; do
        if [ -n "$candidate" ] && command -v "$candidate" >/dev/null 2>&1; then
            echo "$candidate"
            return 0
        fi
    done
    return 1
}

# Compilers named in the environment are used alone; otherwise the first clang found.
if [ -n "${NOLT_FUZZ_CXX:-}" ]; then
    cxx=$(find_compiler "$NOLT_FUZZ_CXX") || cxx=""
else
    cxx=$(find_compiler clang++ clang++-14) || cxx=""
fi
if [ -n "${NOLT_FUZZ_CC:-}" ]; then
    cc=$(find_compiler "$NOLT_FUZZ_CC") || cc=""
else
    cc=$(find_compiler clang clang-14) || cc=""
fi
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
if [ -z "$cxx" ] || [ -z "$cc" ] ||
    ! printf '%s\n' 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    "$cxx" -x c++ -fsanitize=fuzzer,address,undefined - -o "$probe_dir/probe" >/dev/null 2>&1; then
    echo "clang with libFuzzer not found; skipping"
    exit 0
fi

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
echo "== building fuzz targets with $cxx in $build"
mkdir -p "$build"
if ! cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER="$cc" \
        -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DNOLT_FUZZ=ON -DNOLT_BUILD_TESTS=OFF >"$build/configure.log" 2>&1; then
    cat "$build/configure.log" >&2
    echo "fuzz build: configuring failed" >&2
    exit 1
fi
rm -f "$build/configure.log"
if ! cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" \
        --target "${targets[@]/#/fuzz_}"; then
    echo "fuzz build: building failed" >&2
    exit 1
fi

# All targets run at the same time; each writes new inputs into a scratch folder of its own (the
# first corpus folder is the one libFuzzer writes to) and crash files into the build folder.
artifacts="$build/artifacts"
mkdir -p "$artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
pids=()
for target in "${targets[@]}"; do
    scratch="$probe_dir/$target"
    mkdir -p "$scratch"
    "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
        -artifact_prefix="$artifacts/$target-" "$scratch" "$root/fuzz/corpus/$target" \
        >"$build/fuzz_$target.log" 2>&1 &
    pids+=($!)
done
failed=()
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
        echo "   $target: no crash in $seconds s ($(grep -Eo '#[0-9]+' "$build/fuzz_$target.log" | tail -n 1 | tr -d '#') runs)"
    else
        echo "   $target: FAILED (log: $build/fuzz_$target.log)"
        tail -n 40 "$build/fuzz_$target.log" | sed 's/^/   | /'
        failed+=("$target")
    fi
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz targets that failed: ${failed[*]}"
    exit 1
fi
echo "all ${#targets[@]} fuzz targets ran $seconds s without a crash"
