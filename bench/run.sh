#!/usr/bin/env bash
# bench/run.sh [BUILD_DIR]: builds the benchmarks (Release) and produces every figure of
# bench/README.md, each against its baseline in the same run, ending with a Markdown table.
# Whole-process figures (discovery, start-up) are timed by nolt_bench_interleave, which alternates
# our program and the baseline run by run (so that a change of the machine's load reaches both),
# over generated trees at three sizes, warm cache; in-process figures come from the Google
# Benchmark programs (medians of interleaved repetitions). Raw results stay in
# BUILD_DIR/bench-results/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
# shellcheck source=../scripts/lib.sh
source "$root/scripts/lib.sh"
ensure_packages cmake g++ libbenchmark-dev libboost-dev libgtest-dev jq

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNOLT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target nolt_bench_discovery nolt_bench_startup \
    nolt_bench_startup_baseline nolt_bench_interleave nolt_TracingCostBench nolt_RegistryScalingBench \
    nolt_LowerCaseBench nolt_ParallelPairsBench nolt_RegistryLookupBench nolt_bench_memory noltcheck \
    noltdruck noltverarbeitung >/dev/null

bin=$build/bin
out=$build/bench-results
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"
table=$out/table.md

row() { printf '| %s | %s | %s | %s | %s |\n' "$@" >>"$table"; }
# interleave NAME RUNS OURS... -- BASELINE...: times both alternately after three warm-up pairs,
# keeps the line in NAME.txt and sets a, b, r (median wall times and their ratio) and ua, ub (mean
# user times)
interleave() {
    local name=$1 runs=$2
    shift 2
    "$bin/nolt_bench_interleave" "$runs" 3 "$@" >"$out/$name.txt"
    IFS='|' read -r a b r _ ua ub _ <"$out/$name.txt"
}

printf '| figure | ours | baseline | ratio | goal |\n|---|---|---|---|---|\n' >"$table"

# 1 and 2 (and their growth, figure 6): 10 files per directory, seven candidates. First the
# fixed cost of a process start (an empty directory), which dominates the smallest tree.
mkdir -p "$work/leer"
interleave discovery-leer 40 "$bin/nolt_bench_discovery" "$work/leer" -- find "$work/leer" -type f
row "1 process start only: empty directory, vs find -type f" "$a" "$b" "$r" "-"
for dirs in 200 2000 10000; do
    files=$((dirs * 10))
    tree=$work/discovery-$dirs
    bash "$root/bench/make_tree.sh" "$tree" "$dirs" 10
    interleave "discovery-$dirs" 20 "$bin/nolt_bench_discovery" "$tree" -- find "$tree" -type f
    # The goals hold for the tree of 20,000 files; the other sizes show the growth.
    goal="- (growth)"
    [ "$dirs" = 2000 ] && goal="<= 1.0"
    row "1 candidate search, $files files / $dirs dirs, vs find -type f" "$a" "$b" "$r" "$goal"
    rm -rf "$tree"
done
for dirs in 200 2000 10000; do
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
    goal="- (growth)"
    [ "$dirs" = 2000 ] && goal="<= 1.25"
    interleave "startup-$dirs" 30 env LD_LIBRARY_PATH="$tree" "$bin/nolt_bench_startup" -- \
        env LD_LIBRARY_PATH="$tree" "$bin/nolt_bench_startup_baseline" "$tree"
    row "2 first getInstanz(), 7 plugins, $files files, vs walk+dlopen+2 calls" \
        "$a (user $ua ms)" "$b (user $ub ms)" "$r" "$goal"
    rm -rf "$tree"
done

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

# The difference between (a) and (b) is a few per cent of a pair: more repetitions steady it.
gbench nolt_TracingCostBench 15
t=nolt_TracingCostBench
a=$(median $t BM_Paar_a_OhneLogger)
b=$(median $t BM_Paar_b_LoggerWillNichts)
c=$(median $t BM_Paar_c_LoggerVerwirftAlles)
row "3 holeService/release, (b) logger wants nothing vs (a) none" "$(ns "$b")" "$(ns "$a")" \
    "$(ratio "$b" "$a")" "<= 1.10"
row "3 (c) logger takes every line vs (a)" "$(ns "$c")" "$(ns "$a")" "$(ratio "$c" "$a")" "-"
row "3 heap allocations per pair: (a) / (b) / (c)" \
    "$(counter $t BM_Paar_a_OhneLogger allocs_per_pair) / $(counter $t BM_Paar_b_LoggerWillNichts allocs_per_pair) / $(counter $t BM_Paar_c_LoggerVerwirftAlles allocs_per_pair)" \
    "-" "-" "(b) adds none"
q=$(counter $t BM_Paar_b_LoggerWillNichts asks_per_pair)
row "3 logger questions per pair in (b), and ((b) - (a)) per question" "$q" \
    "$(awk -v a="$a" -v b="$b" -v q="$q" 'BEGIN{printf "%.1f ns", (b - a) / q}')" "-" "-"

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

# 4 against std::unordered_map with the same keys (numbers: keyed by type, number and year; names:
# keyed by the lowered name, each question lowered with lowerUtf8 first), at 1,000 to 1,000,000
# keys, hot (4,096 questions asked over and over) and cold (1,000,000 distinct questions); the
# program times both sides alternately itself. One row per size: the four lookups in turn.
"$bin/nolt_RegistryLookupBench" >"$out/registry-lookup.txt"
# lookup KIND KEYS QUESTIONS FIELD: that field (5 ours, 6 baseline, 7 ratio) of the four lookups
lookup() {
    awk -F'|' -v k="$1" -v n="$2" -v t="$3" -v f="$4" '$1 == k && $2 == n && $3 == t &&
        $4 !~ /^miss/ { printf "%s%s", s, $f; s = " / " }' "$out/registry-lookup.txt"
}
allocs=$(awk -F'|' '$8 != 0 { a = 1 } END { print a ? "some" : "none" }' "$out/registry-lookup.txt")
for kind in Nummer Text; do
    label="numbered"
    [ "$kind" = Text ] && label="by name in another letter case"
    for n in 1000 10000 100000 1000000; do
        for temp in hot cold; do
            row "4 lookups $label, $n keys, $temp: finde<1> / finde<2> / findeDruckvorlagen / istUnterstuetzt (allocations: $allocs), vs std::unordered_map" \
                "$(lookup $kind $n $temp 5) ns" "$(lookup $kind $n $temp 6) ns" \
                "$(lookup $kind $n $temp 7)" "<= 1.5"
        done
    done
    row "4 a miss and its fallback to the not-set period, $label, hot, 1k / 10k / 100k / 1M keys, vs the same two finds" \
        "$(awk -F'|' -v k=$kind '$1 == k && $4 ~ /^miss/ { printf "%s%s", s, $5; s = " / " }' "$out/registry-lookup.txt") ns" \
        "$(awk -F'|' -v k=$kind '$1 == k && $4 ~ /^miss/ { printf "%s%s", s, $6; s = " / " }' "$out/registry-lookup.txt") ns" \
        "$(awk -F'|' -v k=$kind '$1 == k && $4 ~ /^miss/ { printf "%s%s", s, $7; s = " / " }' "$out/registry-lookup.txt")" "-"
done

# 6: heap bytes in use that filing the keys adds, against an std::unordered_map from (type, year,
# number or lowered name) to one pointer; each figure is a process of its own.
perKey() { awk -v a="$1" -v n="$2" 'BEGIN{printf "%.1f B", a / n}'; }
for kind in nummer text; do
    label="numbered"
    [ "$kind" = text ] && label="named"
    for n in 100000 1000000; do
        u=$("$bin/nolt_bench_memory" keys "$n" "$kind" registry)
        m=$("$bin/nolt_bench_memory" keys "$n" "$kind" baseline)
        goal="- (growth)"
        [ "$n" = 1000000 ] && goal="<= 1.5"
        row "6 heap bytes per registered key, $n keys $label, vs std::unordered_map of one pointer per key" \
            "$(perKey "$u" "$n")" "$(perKey "$m" "$n")" "$(ratio "$u" "$m")" "$goal"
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
    IFS='|' read -r loaded heap rss resident peak <<<"$("$bin/nolt_bench_memory" startup "$work/memory-$plugins")"
    if [ "$loaded" != "$plugins" ]; then
        echo "start-up memory: expected $plugins plugins, got $loaded" >&2
        exit 1
    fi
    row "6 start-up memory, first getInstanz() with $plugins plugins: heap and resident bytes added (resident after, peak)" \
        "$(mb "$heap") heap, $(mb "$rss") resident ($(mb "$resident"), peak $(mb "$peak"))" "-" "-" "-"
done
rm -rf "$work/memory-7" "$work/memory-1000"

gbench nolt_LowerCaseBench
t=nolt_LowerCaseBench
for what in Lower Vergleich; do
    for text in Ascii Latein; do
        u=$(median $t "BM_${what}_${text}_Unsere")
        s=$(median $t "BM_${what}_${text}_Basis")
        goal="<= 1.0"
        [ "$text" = Latein ] && goal="- (loop does not map them)"
        label="lower-casing in place"
        [ "$what" = Vergleich ] && label="case-blind comparison"
        row "5 $label, $text name, vs std::tolower loop" "$(ns "$u")" "$(ns "$s")" \
            "$(ratio "$u" "$s")" "$goal"
    done
done

# Throughput of pairs on 8 threads, each on a plugin of its own whose library stays loaded, against
# 1 thread: a rate, so the ratio is ours (8 threads) over the baseline (1 thread).
gbench nolt_ParallelPairsBench
t=nolt_ParallelPairsBench
rate() { counter "$1" "$2" items_per_second; }
p1=$(rate $t "BM_Paare_EigenesPlugin/real_time/threads:1")
p8=$(rate $t "BM_Paare_EigenesPlugin/real_time/threads:8")
mps() { awk -v a="$1" 'BEGIN{printf "%.1f M/s", a / 1e6}'; }
row "7 holeService/release pairs per second, 8 threads on 8 plugins vs 1 thread" "$(mps "$p8")" \
    "$(mps "$p1")" "$(ratio "$p8" "$p1")" ">= 6 (8 cores)"

echo "machine: $(nproc) cores, $(uname -sr), $(date -u '+%Y-%m-%d %H:%M UTC')" | tee "$out/machine.txt"
cat "$table"
