#!/bin/sh
# Exit statuses of mnemora-lab: usage errors and malformed scripts give 2, success 0; the help
# goes to standard output, usage errors to standard error in the program's exact words.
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

# The help: status 0, the usage line first on standard output, nothing on standard error.
help() {
    usage=$1
    shift
    expect 0 "$@"
    if [ "$(head -n 1 "$dir/out")" != "$usage" ] || [ -s "$dir/err" ]; then
        echo "FAIL: $* does not print its help"; head -n 3 "$dir/out"; cat "$dir/err"
        failures=$((failures + 1))
    fi
}

# A usage error: status 2 and exactly "mnemora-lab COMMAND: PROBLEM", then the pointer to the help.
refused() {
    says=$1
    shift
    expect 2 "$@"
    if [ "$(cat "$dir/err")" != "$(printf '%s\nTry "mnemora-lab --help".' "$says")" ]; then
        echo "FAIL: $* says:"; cat "$dir/err"; echo "not: $says"
        failures=$((failures + 1))
    fi
}

help "Usage:" "$lab" --help
help "Usage:" "$lab" -h
help "Usage:" "$lab" help
help "Usage: mnemora-lab run [--pattern-file PATH] [--memory FILE] SCRIPT" "$lab" run --help
help "Usage: mnemora-lab run [--pattern-file PATH] [--memory FILE] SCRIPT" "$lab" run "$dir/no-such-script" -h
help "Usage: mnemora-lab capacity [OPTIONS]" "$lab" capacity --help
help "Usage: mnemora-lab capacity [OPTIONS]" "$lab" capacity --patterns 0 -h
grep -q '^  --patterns LIST  *numbers of stored patterns P: PMAX alone for 1, 2, ..., PMAX, or$' "$dir/out" || {
    echo "FAIL: capacity --help lists no --patterns"; failures=$((failures + 1)); }
help "Usage: mnemora-lab merge OUT SHARD..." "$lab" merge --help
expect 2 "$lab"
refused 'mnemora-lab: unknown command "frobnicate" (known: run, capacity, merge)' "$lab" frobnicate
refused 'mnemora-lab run: needs a script file, or - for standard input' "$lab" run
refused 'mnemora-lab run: unknown option "--fast"' "$lab" run --fast x
refused 'mnemora-lab run: --pattern-file needs a file' "$lab" run x --pattern-file
refused 'mnemora-lab run: needs a script file, or - for standard input' "$lab" run --pattern-file --help
expect 1 "$lab" run "$dir/no-such-script"
expect 1 "$lab" run "$dir"
refused 'mnemora-lab capacity: --patterns needs numbers of patterns from 1 to 65536 (1000000 for the dense rules): PMAX, or values, ranges A:B[:STEP] and log:A:B:K with A < B and K from 2 to 10000, separated by commas, not "0"' \
    "$lab" capacity --patterns 0
refused 'mnemora-lab capacity: --neurons needs sizes of network from 8 to 16384, separated by commas, not "4"' \
    "$lab" capacity --neurons 4
refused 'mnemora-lab capacity: --shard needs K/M, a shard K from 1 to M of M from 1 to 1000000, not "0/2"' \
    "$lab" capacity --shard 0/2
refused 'mnemora-lab merge: needs the output folder and the shards'"'"' files' "$lab" merge "$dir/merged"
refused 'mnemora-lab capacity: --noise needs a noise level from 0 to 99 (percent), not "100"' \
    "$lab" capacity --noise=100
refused 'mnemora-lab capacity: unknown dynamics "sideways" (known: discrete-sequential, discrete-parallel, continuous-sequential, continuous-parallel, discrete, continuous, all)' \
    "$lab" capacity --dynamics sideways
refused 'mnemora-lab capacity: --patterns 30 is more than the 26 letters that --letters stores' \
    "$lab" capacity --letters --patterns 30
refused 'mnemora-lab capacity: --steps needs a value' "$lab" capacity --steps
refused 'mnemora-lab capacity: --rule needs storage rules among hebb, projection, storkey, diederich-opper, dense-poly[:N], dense-rpoly[:N], dense-exp[:B], modern[:B][:one-step] and all, separated by commas, not "oja"' \
    "$lab" capacity --rule oja
# A merge that cannot be made is no usage error: exit status 1, and what is wrong.
expect 1 "$lab" merge "$dir/merged" "$dir/no-such-shard.csv"
grep -q '^mnemora-lab merge: cannot open .*no-such-shard.csv' "$dir/err" ||
    { echo "FAIL: a missing shard said:"; cat "$dir/err"; failures=$((failures + 1)); }
refused 'mnemora-lab capacity: --margin and --sweeps apply to the diederich-opper rule, and it was not chosen' \
    "$lab" capacity --rule hebb --margin 2
refused 'mnemora-lab capacity: unknown option "40"' "$lab" capacity 40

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

# Ctrl-C during a long run of Updates stops it between two of them, with exit status 130,
# what was printed before intact and the line it stopped at said last.
printf 'learn\nprint count\nupdate 1000000000\nprint time\n' >"$dir/long"
"$lab" run "$dir/long" >"$dir/out" 2>"$dir/err" </dev/null &
pid=$!
sleep 1
kill -INT "$pid"
wait "$pid"
got=$?
[ "$got" -eq 130 ] || { echo "FAIL: an interrupted run exited $got, not 130"; failures=$((failures + 1)); }
[ "$(cat "$dir/out")" = '{"print": "count", "value": "1"}' ] ||
    { echo "FAIL: an interrupted run printed:"; cat "$dir/out"; failures=$((failures + 1)); }
tail -n 1 "$dir/err" | grep -Eq '^line 3: stopped after [0-9]+ of 1000000000 Updates$' ||
    { echo "FAIL: an interrupted run said:"; cat "$dir/err"; failures=$((failures + 1)); }

# A memory saved by one script starts another.
printf 'letter\ntoggle 7\nlearn\nupdate 2\nsave %s\n' "$dir/handed-over" >"$dir/save"
expect 0 "$lab" run "$dir/save"
printf 'print count\nprint time\n' >"$dir/go-on"
expect 0 "$lab" run --memory "$dir/handed-over" "$dir/go-on"
[ "$(cat "$dir/out")" = "$(printf '{"print": "count", "value": "1"}\n{"print": "time", "value": "2"}')" ] ||
    { echo "FAIL: a script from a memory printed:"; cat "$dir/out"; failures=$((failures + 1)); }
expect 1 "$lab" run --memory "$dir/missing-memory" "$dir/go-on"
grep -q '^mnemora-lab run: cannot open .*missing-memory' "$dir/err" ||
    { echo "FAIL: a missing memory said:"; cat "$dir/err"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ]
