#!/bin/sh
# Exit statuses of mnemora-lab: usage errors and malformed scripts give 2, success 0.
lab=$1
dir=$2
mkdir -p "$dir"
failures=0

expect() {
    want=$1
    shift
    "$@" >"$dir/out" 2>"$dir/err" </dev/null
    got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAIL: $* exited $got, not $want"; cat "$dir/err"
        failures=$((failures + 1))
    fi
}

expect 0 "$lab" --help
expect 2 "$lab"
expect 2 "$lab" frobnicate
expect 2 "$lab" run
expect 2 "$lab" run --fast x
expect 1 "$lab" run "$dir/no-such-script"
expect 1 "$lab" run "$dir"
expect 2 "$lab" capacity --patterns 256
expect 2 "$lab" capacity --noise 100
expect 2 "$lab" capacity --dynamics sideways
expect 2 "$lab" capacity --letters --patterns 30

printf 'learn\nprint count\n' >"$dir/good"
expect 0 "$lab" run "$dir/good"
grep -qx '{"print": "count", "value": "1"}' "$dir/out" || { echo "FAIL: print count"; failures=$((failures + 1)); }

printf 'learn\nlearn twice\n' >"$dir/bad"
expect 2 "$lab" run "$dir/bad"
grep -q '^line 2: learn takes no argument' "$dir/err" || { echo "FAIL: line 2 message"; failures=$((failures + 1)); }

if printf 'update\nprint time\n' | "$lab" run - >"$dir/out" 2>"$dir/err"; then
    grep -qx '{"print": "time", "value": "1"}' "$dir/out" || { echo "FAIL: stdin script"; failures=$((failures + 1)); }
else
    echo "FAIL: stdin script exited $?"; failures=$((failures + 1))
fi

printf 'letter A\n' >"$dir/letter"
expect 0 "$lab" run --pattern-file "$dir/missing-pattern2" "$dir/letter"
grep -q '^message: .*missing-pattern2' "$dir/err" || { echo "FAIL: pattern-file message"; cat "$dir/err"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ]
