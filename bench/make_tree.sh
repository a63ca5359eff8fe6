#!/usr/bin/env bash
# make_tree.sh DIR DIRS FILES_PER_DIR [PLUGIN_DIR]
# Builds a search tree for the discovery and start-up benchmarks: DIRS directories, ten per level
# (depth up to four), FILES_PER_DIR ordinary files in each, and the seven listed plugin names spread
# over the tree (two of them in upper or mixed case). Without PLUGIN_DIR the seven candidates are
# empty files (the loader refuses them before loading); with PLUGIN_DIR they are copies of the
# sample plugins found there, the samples that do not exist being stood in for by noltcheck.so.
# The tree is rebuilt from scratch.
set -euo pipefail

dir=$1
dirs=$2
per_dir=$3
plugin_dir=${4:-}

rm -rf "$dir"
mkdir -p "$dir"

# Directory k (1-based) lives below directory k/10: a tree of fan-out ten, breadth first.
paths=("$dir")
for ((k = 1; k < dirs; k++)); do
    parent=${paths[$(((k - 1) / 10))]}
    paths+=("$parent/d$k")
done
mkdir -p "${paths[@]}"

for ((k = 0; k < dirs; k++)); do
    p=${paths[$k]}
    for ((f = 0; f < per_dir; f++)); do
        : >"$p/datei$f.txt"
    done
done

# The seven listed names (with the ordinary count per directory kept: a candidate replaces a file).
names=(noltcheck noltfeldinfo noltdruck noltverarbeitung noltlohn noltbilanz noltumsatz)
shown=(noltcheck NOLTFELDINFO noltdruck NoltVerarbeitung noltlohn noltbilanz noltumsatz)
for ((i = 0; i < 7; i++)); do
    k=$(((i * 7919 + 3) % dirs))
    p=${paths[$k]}
    rm -f "$p/datei0.txt"
    target="$p/${shown[$i]}.so"
    if [ -z "$plugin_dir" ]; then
        : >"$target"
    elif [ -f "$plugin_dir/${names[$i]}.so" ]; then
        cp "$plugin_dir/${names[$i]}.so" "$target"
    else
        cp "$plugin_dir/noltcheck.so" "$target"
    fi
done
