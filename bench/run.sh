#!/usr/bin/env bash
# bench/run.sh [BUILD_DIR]: builds the benchmarks (Release) and produces every figure of
# bench/README.md, each against its baseline in the same run, ending with a Markdown table.
# Whole-process figures (discovery, start-up) are timed by nolt_bench_interleave, which runs our
# program and the baselines in turn, round by round (so that a change of the machine's load
# reaches all), over generated trees at three sizes, warm cache; each probe also reports the time
# of its work alone, without the process start. In-process figures come from the Google Benchmark
# programs (medians of interleaved repetitions). Raw results stay in BUILD_DIR/bench-results/.
# Figures differ between machines: the table is headed by the machine it was measured on.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
# shellcheck source=../scripts/lib.sh
source "$root/scripts/lib.sh"
ensure_packages cmake g++ libbenchmark-dev libboost-dev libgtest-dev jq libabsl-dev \
    g++-mingw-w64-i686-posix wine wine32:i386

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNOLT_BUILD_TESTS=OFF >/dev/null
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake --build "$build" -j"$jobs" --target nolt_bench_discovery nolt_bench_floor nolt_bench_startup \
    nolt_bench_startup_baseline nolt_bench_interleave nolt_TracingCostBench nolt_RegistryScalingBench \
    nolt_LowerCaseBench nolt_ParallelPairsBench nolt_RegistryLookupBench nolt_bench_memory noltcheck \
    noltdruck noltverarbeitung nolt-plugin-scanner nolt_bench_hanging_plugin >/dev/null

bin=$build/bin
out=$build/bench-results
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The scanner's verdicts of every program here stay in the run's own directory, never in the
# user's home; figure 8 gives each of its cases a cache of its own.
export NOLTPLUGIN_CACHE_DIR=$work/cache
rm -rf "$out"
mkdir -p "$out"
table=$out/table.md

row() { printf '| %s | %s | %s | %s | %s |\n' "$@" >>"$table"; }
# interleave NAME RUNS OURS... -- OTHER... [-- OTHER...]: times the commands in turn after three
# warm-up rounds and keeps their lines in NAME.txt (see platform/Interleave_posix.cpp)
interleave() {
    local name=$1 runs=$2
    shift 2
    "$bin/nolt_bench_interleave" "$runs" 3 "$@" >"$out/$name.txt"
}
# field NAME COMMAND FIELD: one field of a command's line (command 1 is ours): 1 median wall time,
# 2 mean user time, 3 mean system time, 4 median inner time (ms), 5 ratio of ours to it (wall),
# 6 median of the ratios within a round, 7 ratio of ours to it (inner)
field() { sed -n "${2}p" "$out/$1.txt" | cut -d'|' -f"$3"; }

# The machine, for the head of the table: figures differ between machines.
cache() {
    local index=/sys/devices/system/cpu/cpu0/cache/index$1
    [ -r "$index/size" ] && cat "$index/size" || echo "?"
}
machine="$(nproc) cores ($(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1)), \
L1d $(cache 0), L2 $(cache 2) per core, L3 $(cache 3), $(uname -sr)"
printf 'machine: %s; %s\n\n' "$machine" "$(date -u '+%Y-%m-%d %H:%M UTC')" >"$table"
printf '| figure | ours | baseline | ratio | goal |\n|---|---|---|---|---|\n' >>"$table"

# 1 and 2 at three sizes: 10 files per directory, seven candidates. Candidate search against the
# bare walk (a C program: openat relative to the parent, getdents64, the same names matched) and
# against find; each program's own time of the search decides the goal, as its process start is
# not part of it (first row: a process start alone, an empty directory).
mkdir -p "$work/leer"
interleave discovery-leer 40 "$bin/nolt_bench_discovery" "$work/leer" -- \
    "$bin/nolt_bench_floor" "$work/leer" -- find "$work/leer" -type f
row "1 process start only (empty directory), vs bare walk / find -type f" \
    "$(field discovery-leer 1 1) ms" \
    "$(field discovery-leer 2 1) ms / $(field discovery-leer 3 1) ms" \
    "$(field discovery-leer 2 5) / $(field discovery-leer 3 5)" "-"
for dirs in 200 2000 20000; do
    files=$((dirs * 10))
    tree=$work/discovery-$dirs
    bash "$root/bench/make_tree.sh" "$tree" "$dirs" 10
    found=$("$bin/nolt_bench_floor" "$tree")
    if [ "$found" != 7 ]; then
        echo "candidate search: the bare walk found $found candidates, not 7" >&2
        exit 1
    fi
    interleave "discovery-$dirs" 20 "$bin/nolt_bench_discovery" "$tree" -- \
        "$bin/nolt_bench_floor" "$tree" -- find "$tree" -type f
    t=discovery-$dirs
    row "1 candidate search, $files files / $dirs dirs, vs bare walk: search alone (whole process); vs find -type f (whole process)" \
        "$(field $t 1 4) ms ($(field $t 1 1) ms)" \
        "$(field $t 2 4) ms ($(field $t 2 1) ms); find $(field $t 3 1) ms" \
        "$(field $t 2 7) ($(field $t 2 5)); find $(field $t 3 5)" "<= 1.10 (bare walk)"
    rm -rf "$tree"
done
# Start-up against the bare walk with the same loads: both processes load the same libraries. The
# in-process start: the scanner (figure 8) is off.
export NOLTPLUGIN_SCANNER=off
for dirs in 200 2000 20000; do
    files=$((dirs * 10))
    tree=$work/startup-$dirs
    bash "$root/bench/make_tree.sh" "$tree" "$dirs" 10 "$build/framework"
    cp "$build/framework/libnoltplugin.so" "$tree/"
    loaded=$(env LD_LIBRARY_PATH="$tree" "$bin/nolt_bench_startup")
    based=$(env LD_LIBRARY_PATH="$tree" "$bin/nolt_bench_startup_baseline" "$tree")
    if [ "$loaded" != 7 ] || [ "$based" != 7 ]; then
        echo "start-up: expected 7 plugins, got $loaded (ours) and $based (baseline)" >&2
        exit 1
    fi
    interleave "startup-$dirs" 30 env LD_LIBRARY_PATH="$tree" "$bin/nolt_bench_startup" -- \
        env LD_LIBRARY_PATH="$tree" "$bin/nolt_bench_startup_baseline" "$tree"
    t=startup-$dirs
    row "2 first getInstanz(), 7 plugins, $files files, vs bare walk + the same loads: call alone (whole process)" \
        "$(field $t 1 4) ms ($(field $t 1 1) ms, user $(field $t 1 2) ms)" \
        "$(field $t 2 4) ms ($(field $t 2 1) ms, user $(field $t 2 2) ms)" \
        "$(field $t 2 7) ($(field $t 2 5))" "<= 1.10"
    rm -rf "$tree"
done
unset NOLTPLUGIN_SCANNER

# 8 the scanner process, seven plugins in the tree of 20,000 files of figure 2, the framework's copy
# with its scanner beside it: the first getInstanz() with every candidate checked in the scanner
# (cold: the probe empties the cache before it calls, so the check and the cache's writing are
# timed), and with every verdict remembered (warm), each against the in-process start (scanner
# off); a warm start with an eighth candidate that hangs in its initialisation, remembered as hung,
# against the warm start without it; and the bytes of the cache per candidate beside its path.
tree=$work/scanner
hung=$work/scanner-hung
bash "$root/bench/make_tree.sh" "$tree" 2000 10 "$build/framework"
cp "$build/framework/libnoltplugin.so" "$build/framework/nolt-plugin-scanner" "$tree/"
cp -r "$tree" "$hung"
mkdir -p "$hung/haengt"
cp "$bin/nolt_bench_hanging_plugin.so" "$hung/haengt/noltlohn.so"
# The probe with the scanner on, a cache of its own and a short limit, so that filling the cache
# with the hang costs little.
probe() { echo env NOLTPLUGIN_CACHE_DIR="$work/$1" NOLTPLUGIN_SCAN_TIMEOUT=300 LD_LIBRARY_PATH="$2"; }
read -r -a cold <<<"$(probe cache-cold "$tree") $bin/nolt_bench_startup --empty-cache"
read -r -a warm <<<"$(probe cache-warm "$tree") $bin/nolt_bench_startup"
read -r -a withHang <<<"$(probe cache-hung "$hung") $bin/nolt_bench_startup"
off=(env NOLTPLUGIN_SCANNER=off LD_LIBRARY_PATH="$tree" "$bin/nolt_bench_startup")
for filled in warm withHang; do
    declare -n command=$filled
    loaded=$("${command[@]}")
    if [ "$loaded" != 7 ]; then
        echo "scanner: expected 7 plugins, got $loaded ($filled)" >&2
        exit 1
    fi
done
interleave scanner-cold 30 "${cold[@]}" -- "${off[@]}"
interleave scanner-warm 30 "${warm[@]}" -- "${off[@]}"
interleave scanner-hung 30 "${withHang[@]}" -- "${warm[@]}"
for t in scanner-cold scanner-warm; do
    label="empty cache (cold)"
    goal="<= 1.5"
    [ "$t" = scanner-warm ] && label="every verdict remembered (warm)" && goal="<= 1.05"
    row "8 first getInstanz() with the scanner, 7 plugins, 20000 files, $label, vs the in-process start (scanner off): call alone (whole process)" \
        "$(field $t 1 4) ms ($(field $t 1 1) ms, user $(field $t 1 2) ms)" \
        "$(field $t 2 4) ms ($(field $t 2 1) ms, user $(field $t 2 2) ms)" \
        "$(field $t 2 7) ($(field $t 2 5))" "$goal"
done
t=scanner-hung
row "8 the warm start with one hanging plugin added (remembered as hung), vs the warm start without it: call alone (whole process)" \
    "$(field $t 1 4) ms ($(field $t 1 1) ms)" "$(field $t 2 4) ms ($(field $t 2 1) ms)" \
    "$(field $t 2 7) ($(field $t 2 5))" "<= 1.05"
# What a line of the cache takes beside the candidate's escaped path (its first field), the header
# left out, over both caches: the mean and the largest.
IFS='|' read -r mean largest entries <<<"$(cat "$work"/cache-warm/pruefurteile-*.txt \
    "$work"/cache-hung/pruefurteile-*.txt | awk '/^noltplugin-pruefurteile / { next }
    { split($0, f, " "); b = length($0) + 1 - length(f[1]); total += b; n++; if (b > m) m = b }
    END { printf "%.0f|%d|%d", total / n, m, n }')"
row "8 cache bytes per candidate beside its path, mean of $entries entries (largest)" \
    "$mean B ($largest B)" "-" "-" "<= 200"
rm -rf "$tree" "$hung"

# gbench NAME [REPETITIONS]
gbench() {
    local name=$1
    local repetitions=${2:-5}
    "$bin/$name" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
        --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true \
        --benchmark_out="$out/$name.json" --benchmark_out_format=json >"$out/$name.txt"
}
# median CPU time (ns) of a benchmark, and one counter of it
median() {
    jq -r --arg n "$2" '.benchmarks[] | select(.run_name == $n and .aggregate_name == "median")
        | .cpu_time' "$out/$1.json"
}
counter() {
    jq -r --arg n "$2" --arg c "$3" '.benchmarks[] | select(.run_name == $n and
        .aggregate_name == "median") | .[$c]' "$out/$1.json"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/b}'; }
ns() { awk -v a="$1" 'BEGIN{printf "%.1f ns", a}'; }

# The difference between (a) and (b) is a few per cent of a pair: more repetitions steady it. Its
# floor: the same number of bare virtual calls to a logger that wants nothing.
gbench nolt_TracingCostBench 15
t=nolt_TracingCostBench
a=$(median $t BM_Paar_a_OhneLogger)
b=$(median $t BM_Paar_b_LoggerWillNichts)
c=$(median $t BM_Paar_c_LoggerVerwirftAlles)
v=$(median $t BM_Fragen_Virtuell)
q=$(counter $t BM_Paar_b_LoggerWillNichts asks_per_pair)
row "3 holeService/release: what a logger that wants nothing adds, (b) - (a), vs $q bare virtual calls to it" \
    "$(awk -v a="$a" -v b="$b" 'BEGIN{printf "%.1f ns", b - a}')" "$(ns "$v")" \
    "$(awk -v a="$a" -v b="$b" -v v="$v" 'BEGIN{printf "%.2f", (b - a) / v}')" "<= 1.2"
row "3 the same pair, (b) logger wants nothing vs (a) none, separate medians" "$(ns "$b")" \
    "$(ns "$a")" "$(ratio "$b" "$a")" "-"
# The stable form: (a) and (b) take turns in 41 rounds within one program, the median of the
# rounds' ratios; two runs of it, which must agree within 0.03.
for run in 1 2; do
    "$bin/nolt_TracingCostBench" --benchmark_filter=Verhaeltnis --benchmark_out="$out/tracing-ratio-$run.json" \
        --benchmark_out_format=json >"$out/tracing-ratio-$run.txt"
done
ratioOf() { jq -r '.benchmarks[] | select(.name | startswith("BM_Verhaeltnis")) | .ratio_b_a' "$out/tracing-ratio-$1.json"; }
nsOf() { jq -r --arg c "$2" '.benchmarks[] | select(.name | startswith("BM_Verhaeltnis")) | .[$c]' "$out/tracing-ratio-$1.json"; }
r1=$(ratioOf 1)
r2=$(ratioOf 2)
row "3 the same pair, (b) vs (a) in turns, median of 41 rounds' ratios, two runs (their difference)" \
    "$(ns "$(nsOf 1 b_ns)") / $(ns "$(nsOf 2 b_ns)")" "$(ns "$(nsOf 1 a_ns)") / $(ns "$(nsOf 2 a_ns)")" \
    "$(awk -v a="$r1" -v b="$r2" 'BEGIN{d = a - b; if (d < 0) d = -d; printf "%.2f / %.2f (%.2f)", a, b, d}')" \
    "<= 1.10, runs within 0.03"
row "3 (c) logger takes every line vs (a)" "$(ns "$c")" "$(ns "$a")" "$(ratio "$c" "$a")" "-"
row "3 heap allocations per pair: (a) / (b) / (c)" \
    "$(counter $t BM_Paar_a_OhneLogger allocs_per_pair) / $(counter $t BM_Paar_b_LoggerWillNichts allocs_per_pair) / $(counter $t BM_Paar_c_LoggerVerwirftAlles allocs_per_pair)" \
    "-" "-" "(b) adds none"

gbench nolt_RegistryScalingBench
t=nolt_RegistryScalingBench
for n in 1000 10000 100000; do
    m=$(median $t "BM_Map_Basis/$n")
    for art in Nummer Text; do
        v=$(median $t "BM_Registry_$art/$n")
        al=$(counter $t "BM_Registry_$art/$n" allocs_per_lookup)
        goal="<= 1.5"
        [ "$art" = Text ] && goal="<= 3"
        row "4 findeServiceErweiterung, $n keys, by $art ($al allocs), vs std::map<tuple>" \
            "$(ns "$v")" "$(ns "$m")" "$(ratio "$v" "$m")" "$goal"
    done
done

# 4 against absl::flat_hash_map reserved for the same keys (numbers: keyed by type, number and
# year; names: by type, year and lowered name, each question lowered with lowerUtf8 first; a miss
# asks again for year 0), at 1,000 to 1,000,000 keys, hot (4,096 questions asked over and over)
# and cold (1,000,000 distinct questions); the program times both sides alternately itself. One
# row per size: the four lookups in turn (istUnterfallartUndJahrUnterstuetzt opens a trace scope,
# which the baseline opens too). Then filing (ns per key, the baseline filing the same coverage
# into its reserved map) and 20,000 names chosen to collide under an unseeded hash.
"$bin/nolt_RegistryLookupBench" >"$out/registry-lookup.txt"
# lookup KIND KEYS QUESTIONS FIELD: that field (5 ours, 6 baseline, 7 ratio) of the four lookups
lookup() {
    awk -F'|' -v k="$1" -v n="$2" -v t="$3" -v f="$4" '$1 == k && $2 == n && $3 == t &&
        $4 !~ /^miss/ { printf "%s%s", s, $f; s = " / " }' "$out/registry-lookup.txt"
}
# line KIND KEYS WHAT FIELD: one field of a single line
line() { awk -F'|' -v k="$1" -v n="$2" -v t="$3" -v f="$4" '$1 == k && $2 == n && $3 == t { print $f }' "$out/registry-lookup.txt"; }
# filing KIND FIELD: that field of the filing lines, by size
filing() { awk -F'|' -v k="$1" -v f="$2" '$1 == k && $3 == "filing" { printf "%s%s", s, $f; s = " / " }' "$out/registry-lookup.txt"; }
allocs=$(awk -F'|' '$3 != "filing" && $8 != 0 { a = 1 } END { print a ? "some" : "none" }' "$out/registry-lookup.txt")
for kind in Nummer Text; do
    label="numbered"
    [ "$kind" = Text ] && label="by name in another letter case"
    for n in 1000 10000 100000 1000000; do
        for temp in hot cold; do
            row "4 lookups $label, $n keys, $temp: finde<1> / finde<2> / findeDruckvorlagen / istUnterstuetzt (allocations: $allocs), vs absl::flat_hash_map" \
                "$(lookup $kind $n $temp 5) ns" "$(lookup $kind $n $temp 6) ns" \
                "$(lookup $kind $n $temp 7)" "<= 1.2"
        done
    done
    row "4 a miss and its fallback to the not-set period, $label, hot, 1k / 10k / 100k / 1M keys, vs the same two finds" \
        "$(awk -F'|' -v k=$kind '$1 == k && $4 ~ /^miss/ { printf "%s%s", s, $5; s = " / " }' "$out/registry-lookup.txt") ns" \
        "$(awk -F'|' -v k=$kind '$1 == k && $4 ~ /^miss/ { printf "%s%s", s, $6; s = " / " }' "$out/registry-lookup.txt") ns" \
        "$(awk -F'|' -v k=$kind '$1 == k && $4 ~ /^miss/ { printf "%s%s", s, $7; s = " / " }' "$out/registry-lookup.txt")" "-"
    row "4 filing, $label, ns per key at 1k / 10k / 100k / 1M keys, vs filing the same coverage into absl::flat_hash_map" \
        "$(filing $kind 5) ns" "$(filing $kind 6) ns" "$(filing $kind 7)" "linear"
done
row "4 filing and finding 20,000 names chosen to collide under an unseeded hash, vs 20,000 random names made alike" \
    "$(line Kollision 20000 file+find 5) ms" "$(line Kollision 20000 file+find 6) ms" \
    "$(line Kollision 20000 file+find 7)" "<= 2"

# 6: heap bytes in use that filing the keys adds, against an absl::flat_hash_map reserved for
# the keys, from (type, number, year) or (type, year, lowered name) to one pointer; each figure is
# a process of its own.
perKey() { awk -v a="$1" -v n="$2" 'BEGIN{printf "%.1f B", a / n}'; }
for kind in nummer text; do
    label="numbered"
    [ "$kind" = text ] && label="named"
    for n in 1000 100000 1000000; do
        u=$("$bin/nolt_bench_memory" keys "$n" "$kind" registry)
        m=$("$bin/nolt_bench_memory" keys "$n" "$kind" baseline)
        row "6 heap bytes per registered key, $n keys $label, vs absl::flat_hash_map of one pointer per key" \
            "$(perKey "$u" "$n")" "$(perKey "$m" "$n")" "$(ratio "$u" "$m")" "<= 1.2"
    done
done
# Start-up memory: the seven plugins of figure 2, and 1,000 plugins (the three samples by turns,
# each in a directory of its own).
bash "$root/bench/make_tree.sh" "$work/memory-7" 200 10 "$build/framework"
for ((i = 0; i < 1000; i++)); do
    samples=(noltcheck noltdruck noltverarbeitung)
    mkdir -p "$work/memory-1000/p$i"
    cp "$build/framework/${samples[$((i % 3))]}.so" "$work/memory-1000/p$i/"
done
mb() { awk -v a="$1" 'BEGIN{printf "%.2f MB", a / 1048576}'; }
for plugins in 7 1000; do
    IFS='|' read -r loaded heap rss resident peak <<<"$(NOLTPLUGIN_SCANNER=off "$bin/nolt_bench_memory" startup "$work/memory-$plugins")"
    if [ "$loaded" != "$plugins" ]; then
        echo "start-up memory: expected $plugins plugins, got $loaded" >&2
        exit 1
    fi
    row "6 start-up memory, first getInstanz() with $plugins plugins: heap and resident bytes added (resident after, peak)" \
        "$(mb "$heap") heap, $(mb "$rss") resident ($(mb "$resident"), peak $(mb "$peak"))" "-" "-" "-"
done
rm -rf "$work/memory-7" "$work/memory-1000"

# 5: the case-blind comparison at every length from 8 to 256 bytes, equal when lowered and
# differing in the last byte, each form against glibc's strcasecmp (medians of the rounds'
# ratios); the well-known case-type names; lowering in place. The same program built in a 32-bit
# Windows tree (mingw-w64) runs under Wine against _stricmp and a byte loop.
"$bin/nolt_LowerCaseBench" >"$out/lowercase.txt"
forms=$(sed -n 's/^forms|\([^|]*\)|.*/\1/p' "$out/lowercase.txt")
# cmp WHAT LENGTH KIND CANDIDATE FIELD (5 ours, 6 baseline, 7 ratio)
cmpf() { awk -F'|' -v w="$1" -v l="$2" -v k="$3" -v c="$4" -v f="$5" '$1 == w && $2 == l && $3 == k && $4 == c { print $f }' "$out/lowercase.txt"; }
# worst CANDIDATE KIND: the highest ratio over all lengths and where
worst() { awk -F'|' -v c="$1" -v k="$2" '$1 == "length" && $3 == k && $4 == c && $7 > m { m = $7; at = $2 } END { printf "%.2f at %s bytes", m, at }' "$out/lowercase.txt"; }
for form in chosen sse2; do
    case " $forms " in *" $form "*) ;; *) continue ;; esac
    goal="<= 1.2"
    label="SSE2 form"
    if [ "$form" = chosen ]; then
        goal="<= 1.0"
        label="the form the loader chose ($(echo "$forms" | awk '{print $NF == "bytes" ? $(NF-1) : $NF}'))"
    fi
    for kind in equal last; do
        klabel="equal when lowered"
        [ "$kind" = last ] && klabel="differing in the last byte"
        lens=""; ours=""; theirs=""; ratios=""
        for n in 8 12 16 24 32 48 64 96 128 192 256; do
            lens="$lens${lens:+ / }$n"
            ours="$ours${ours:+ / }$(cmpf length $n $kind $form 5)"
            theirs="$theirs${theirs:+ / }$(cmpf length $n $kind $form 6)"
            ratios="$ratios${ratios:+ / }$(cmpf length $n $kind $form 7)"
        done
        row "5 case-blind comparison, $label, $klabel, $lens bytes, vs strcasecmp (highest over 8 to 256: $(worst $form $kind))" \
            "$ours ns" "$theirs ns" "$ratios" "$goal"
    done
done
for kind in equal different umlauts; do
    row "5 case-blind comparison per name, well-known case types, $kind, chosen form vs strcasecmp" \
        "$(cmpf names - $kind chosen 5) ns" "$(cmpf names - $kind chosen 6) ns" "$(cmpf names - $kind chosen 7)" \
        "$([ "$kind" = umlauts ] && echo "- (strcasecmp does not map them)" || echo "<= 1.2")"
done
for kind in names umlauts; do
    row "5 lower-casing in place per name, $kind, vs vectorized ASCII byte loop" \
        "$(cmpf lower - $kind lowerUtf8InPlace 5) ns" "$(cmpf lower - $kind lowerUtf8InPlace 6) ns" \
        "$(cmpf lower - $kind lowerUtf8InPlace 7)" "-"
done
# The 32-bit Windows build under Wine: SSE2, the form that build takes, against _stricmp and a
# byte loop.
wintree=$build-windows
if cmake -S "$root" -B "$wintree" -DCMAKE_BUILD_TYPE=Release -DNOLT_BUILD_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" >/dev/null &&
    cmake --build "$wintree" -j"$jobs" --target nolt_LowerCaseBench >/dev/null; then
    libgcc=$(dirname "$(i686-w64-mingw32-g++-posix -print-libgcc-file-name)")
    WINEDEBUG=-all wineboot --init >/dev/null 2>&1 || true
    WINEDEBUG=-all WINEPATH="$wintree/bin;$wintree/framework;$libgcc;/usr/i686-w64-mingw32/lib" \
        wine "$wintree/bin/nolt_LowerCaseBench.exe" >"$out/lowercase-wine.txt" 2>/dev/null
    wcmp() { awk -F'|' -v w="$1" -v l="$2" -v k="$3" -v c="$4" -v f="$5" '$1 == w && $2 == l && $3 == k && $4 == c { print $f }' "$out/lowercase-wine.txt"; }
    for kind in equal last; do
        klabel="equal when lowered"
        [ "$kind" = last ] && klabel="differing in the last byte"
        lens=""; ours=""; stricmp=""; bytes=""; vsStricmp=""; vsBytes=""
        for n in 8 16 32 64 128 256; do
            lens="$lens${lens:+ / }$n"
            o=$(wcmp length $n $kind chosen 5)
            by=$(wcmp length $n $kind bytes 5)
            ours="$ours${ours:+ / }$o"
            stricmp="$stricmp${stricmp:+ / }$(wcmp length $n $kind chosen 6)"
            bytes="$bytes${bytes:+ / }$by"
            vsStricmp="$vsStricmp${vsStricmp:+ / }$(wcmp length $n $kind chosen 7)"
            vsBytes="$vsBytes${vsBytes:+ / }$(ratio "$o" "$by")"
        done
        row "5 Windows (32-bit, under Wine), SSE2 form, $klabel, $lens bytes, vs _stricmp; vs a byte loop" \
            "$ours ns" "$stricmp ns; bytes $bytes ns" "$vsStricmp; bytes $vsBytes" "-"
    done
else
    echo "the Windows tree of the comparison benchmark could not be built" >&2
fi

# Throughput of pairs on 8 and 16 threads on one service of one plugin (another object of it held
# throughout), and on 8 threads each on a plugin of its own, against 1 thread: a rate, so the
# ratio is ours (many threads) over the baseline (1 thread). The cores that were idle before the
# run stand beside the figures: the machine may be shared.
idle=$(awk -v n="$(nproc)" '{ i = n - $1; if (i < 0) i = 0; printf "%.0f", i }' /proc/loadavg)
gbench nolt_ParallelPairsBench
t=nolt_ParallelPairsBench
rate() { counter "$1" "$2" items_per_second; }
mps() { awk -v a="$1" 'BEGIN{printf "%.1f M/s", a / 1e6}'; }
e1=$(rate $t "BM_Paare_EinDienst/real_time/threads:1")
for n in 8 16; do
    en=$(rate $t "BM_Paare_EinDienst/real_time/threads:$n")
    goal=">= 6 ($n threads)"
    [ "$n" = 16 ] && goal=">= 8 ($n threads)"
    row "7 holeService/release pairs per second, $n threads on one service of one plugin vs 1 thread (about $idle of $(nproc) cores idle before)" \
        "$(mps "$en")" "$(mps "$e1")" "$(ratio "$en" "$e1")" "$goal"
done
p1=$(rate $t "BM_Paare_EigenesPlugin/real_time/threads:1")
p8=$(rate $t "BM_Paare_EigenesPlugin/real_time/threads:8")
row "7 holeService/release pairs per second, 8 threads on 8 plugins vs 1 thread" "$(mps "$p8")" \
    "$(mps "$p1")" "$(ratio "$p8" "$p1")" ">= 6 (8 cores)"


echo "$machine" >"$out/machine.txt"
cat "$table"
