#!/bin/sh
# A tiny capacity run writes the CSV, the SVG and the PNG, and no progress bar into a pipe.
lab=$1
dir=$2
rm -rf "$dir"
"$lab" capacity --patterns 3 --trials 2 --steps 10 --threads 2 --out "$dir" >"$dir.out" 2>"$dir.err" || {
    echo "FAIL: exit status $?"; cat "$dir.err"; exit 1; }
[ -s "$dir.err" ] && { echo "FAIL: unexpected standard error:"; cat "$dir.err"; exit 1; }
[ "$(wc -l <"$dir/capacity.csv")" -eq 19 ] || { echo "FAIL: CSV rows"; cat "$dir/capacity.csv"; exit 1; }
grep -q '<svg' "$dir/capacity.svg" || { echo "FAIL: no SVG"; exit 1; }
grep -q 'discrete, sequential' "$dir/capacity.svg" || { echo "FAIL: no legend in SVG"; exit 1; }
head -c 8 "$dir/capacity.png" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' || { echo "FAIL: no PNG"; exit 1; }
grep -q '^wrote ' "$dir.out" || { echo "FAIL: no summary"; exit 1; }
