#!/bin/sh
# A tiny capacity run writes the CSV, the SVG and the PNG, and no progress bar into a pipe (nor
# a progress line, as it takes less than the five seconds between two); asked for, the bar is
# drawn there all the same.
lab=$1
dir=$2
rm -rf "$dir"
"$lab" capacity --patterns 3 --trials 2 --steps 10 --threads 2 --out "$dir" >"$dir.out" 2>"$dir.err" || {
    echo "FAIL: exit status $?"; cat "$dir.err"; exit 1; }
[ -s "$dir.err" ] && { echo "FAIL: unexpected standard error:"; cat "$dir.err"; exit 1; }
# Every rule with both fields and both discrete timings: 16 settings of 3 loads.
[ "$(wc -l <"$dir/capacity.csv")" -eq 49 ] || { echo "FAIL: CSV rows"; cat "$dir/capacity.csv"; exit 1; }
grep -q '<svg' "$dir/capacity.svg" || { echo "FAIL: no SVG"; exit 1; }
grep -q 'diederich-opper, parallel timing' "$dir/capacity.svg" || { echo "FAIL: no panel title in SVG"; exit 1; }
grep -q 'exact field (double precision), discrete' "$dir/capacity.svg" || { echo "FAIL: no legend in SVG"; exit 1; }
head -c 8 "$dir/capacity.png" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' || { echo "FAIL: no PNG"; exit 1; }
grep -q '^wrote ' "$dir.out" || { echo "FAIL: no summary"; exit 1; }
"$lab" capacity --patterns 2 --trials 1 --rule hebb --field rounded --progress bar --out "$dir" >"$dir.out" 2>"$dir.err" || {
    echo "FAIL: exit status $? with --progress bar"; cat "$dir.err"; exit 1; }
grep -q '100 %' "$dir.err" || { echo "FAIL: no bar with --progress bar:"; cat "$dir.err"; exit 1; }
# Three shards merged give the unsplit run's files byte for byte, the plot's too.
small="--neurons 30 --patterns 4 --trials 3 --rule hebb,storkey --threads 2 --progress none"
# shellcheck disable=SC2086
"$lab" capacity $small --out "$dir/whole" >/dev/null || { echo "FAIL: the unsplit run"; exit 1; }
for k in 1 2 3; do
    # shellcheck disable=SC2086
    "$lab" capacity $small --shard "$k/3" --out "$dir/shards" >/dev/null || { echo "FAIL: shard $k"; exit 1; }
done
"$lab" merge "$dir/merged" "$dir/shards/capacity-shard-3-of-3.csv" "$dir/shards/capacity-shard-1-of-3.csv" \
    "$dir/shards/capacity-shard-2-of-3.csv" >/dev/null || { echo "FAIL: merge exited $?"; exit 1; }
for f in capacity.csv capacity-summary.csv capacity.svg capacity.png; do
    cmp -s "$dir/whole/$f" "$dir/merged/$f" || { echo "FAIL: merged $f differs from the unsplit run's"; exit 1; }
done
"$lab" merge "$dir/merged" "$dir/shards/capacity-shard-1-of-3.csv" >/dev/null 2>"$dir.err" && {
    echo "FAIL: a merge with shards missing succeeded"; exit 1; }
grep -qx 'mnemora-lab merge: shards 2 and 3 of 3 are missing' "$dir.err" || { echo "FAIL: missing shards said:"; cat "$dir.err"; exit 1; }
