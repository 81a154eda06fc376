#!/bin/sh
# What mnemora-lab quotes of a file's or a script's text reaches the terminal as printable
# UTF-8: every other byte is written \xHH, and valid UTF-8 stays as it is.
lab=$1
dir=$2
mkdir -p "$dir"
failures=0

# says FILE TEXT: standard error holds exactly TEXT.
says() {
    if [ "$(cat "$1")" != "$2" ]; then
        echo "FAIL: standard error is:"; od -c "$1" | head; echo "not: $2"
        failures=$((failures + 1))
    fi
}

# A memory file that begins with the bytes 00 FF.
printf '\000\377 memory\nlearn\n' >"$dir/bytes.memory"
printf 'learn\n' >"$dir/script"
"$lab" run --memory "$dir/bytes.memory" "$dir/script" >"$dir/out" 2>"$dir/err"
[ $? -eq 1 ] || { echo "FAIL: a memory of bytes did not exit 1"; failures=$((failures + 1)); }
says "$dir/err" "mnemora-lab run: $(cd "$dir" && pwd -P)/bytes.memory: is not a Mnemora memory (its first line is \"\\x00\\xFF memory\", not \"mnemora memory 4\")"

# A script line with a stray FF, a C1 control and a right-to-left override; one with an é.
printf 'learn\nfrob\377\302\205\342\200\256 \303\251\n' >"$dir/bytes.script"
"$lab" run "$dir/bytes.script" >"$dir/out" 2>"$dir/err"
[ $? -eq 2 ] || { echo "FAIL: a malformed line did not exit 2"; failures=$((failures + 1)); }
says "$dir/err" "line 2: unknown action \"frob\\xFF\\xC2\\x85\\xE2\\x80\\xAE\" (known: letter, learn, noise, update, settle, toggle, clear, reset, mode, timing, timestep, save, print, rule, field, neurons, pattern)"
printf 'noise \303\251\n' >"$dir/accent.script"
"$lab" run "$dir/accent.script" >"$dir/out" 2>"$dir/err"
says "$dir/err" "$(printf 'line 1: noise needs a noise level from 0 to 99, not "\303\251"')"

[ "$failures" -eq 0 ] || exit 1
