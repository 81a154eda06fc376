#!/usr/bin/env bash
# Runs the real program on its own X server (Xvfb) under a real window manager (openbox),
# drives it with the mouse and keyboard, takes screenshots and checks their pixels. With an
# accessibility client (PROBE, see atspi_probe.cpp) it also reads and sets the controls over
# AT-SPI, on a D-Bus session of its own. The screen is a classroom's projector, SIZE
# (default 1280x800): the inspector opens beside the main window, both whole and apart.
#
#   x11_end_to_end.sh PROGRAM PATTERN_FILE OUTPUT_DIR [PROBE [SIZE]]
#
# The screenshots stay in OUTPUT_DIR. Exits 77 (skipped) when the X tools are missing, except
# in CI (CI=true), where scripts/deps has installed them and a missing one is a failure.
set -euo pipefail

program=$(realpath "$1")
pattern_file=$(realpath "$2")
out=$3
probe=${4:+$(realpath "$4")}
screen=${5:-1280x800}
screen_width=${screen%x*}
screen_height=${screen#*x}

missing_tool() {
    if [ "${CI:-}" = true ]; then
        echo "FAIL: $1 is not installed, though scripts/deps installs it"
        exit 1
    fi
    echo "SKIP: $1 is not installed (scripts/deps installs it)"
    exit 77
}

if [ -n "$probe" ] && [ -z "${MNEMORA_OWN_DBUS_SESSION:-}" ]; then
    for tool in dbus-run-session /usr/libexec/at-spi-bus-launcher; do
        command -v "$tool" >/dev/null 2>&1 || missing_tool "$tool"
    done
    export MNEMORA_OWN_DBUS_SESSION=1
    # A runtime folder of its own, where the accessibility bus puts its socket, so that runs
    # side by side do not meet.
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
    status=0
    dbus-run-session -- bash "$0" "$@" || status=$?
    rm -rf "$XDG_RUNTIME_DIR"
    exit "$status"
fi

for tool in Xvfb openbox xdotool xwininfo xprop import convert compare; do
    command -v "$tool" >/dev/null 2>&1 || missing_tool "$tool"
done

rm -rf "$out"
mkdir -p "$out/run"
cp "$pattern_file" "$out/run/pattern2"

pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        # Woken first: a stopped process would not end.
        kill -CONT "${pids[i]}" 2>/dev/null || true
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Polls a command until it succeeds, for at most about $1 seconds.
wait_for() {
    local seconds=$1
    shift
    local tries=$((seconds * 10))
    while ! "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# A display of its own: Xvfb picks a free number and writes it to the descriptor.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
pids+=($!)
wait_for 20 test -s "$out/display" || fail "Xvfb did not start (see $out/xvfb.log)"
export DISPLAY=":$(head -n 1 "$out/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
echo "display $DISPLAY"

openbox >"$out/openbox.log" 2>&1 &
wm=$!
pids+=("$wm")
wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    fail "openbox did not start"

if [ -n "$probe" ]; then
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    # The accessibility bus starts on first use. The program asks for it while it starts and
    # waits for the answer, so on a loaded machine a slow launch shows as a late window; start
    # it here and wait until it answers.
    wait_for 60 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress || fail "the accessibility bus did not start"
fi
(cd "$out/run" && exec "$program") >"$out/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)

find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
has_window() { test -n "$(find_window "$1")"; }
has_extents() { test -n "$(extents "$1")"; }
# Says why no window came: the program's state and the end of its log, file $2.
no_window() {
    local state=exited
    kill -0 "$program_pid" 2>/dev/null && state="still running"
    fail "$1 (the program is $state; the end of $2:
$(tail -n 20 "$2"))"
}
wait_for 60 has_window '^Mnemora  Version 0\.2$' || no_window "no main window" "$out/program.log"
main=$(find_window '^Mnemora  Version 0\.2$')

# Geometry of a client window: X Y W H, from the root's top-left.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
# The frame the window manager puts around it: LEFT RIGHT TOP BOTTOM.
extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ','; }
viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }

wait_for 20 has_extents "$main" || fail "the window manager reports no frame"
# The client area is sized once the frame is known; let it settle.
wait_for 20 sh -c "xwininfo -id $main | grep -q 'Width: 549'"
read -r mx my mw mh <<<"$(geometry "$main")"
read -r fl fr ft fb <<<"$(extents "$main")"
echo "main window: client $mw x $mh at $mx,$my; frame $fl $fr $ft $fb"

# Outer size and position as designed: 8265 x 6300 twips at 555, 1710.
[ $((mw + fl + fr)) -eq 551 ] || fail "outer width $((mw + fl + fr)), not 551"
[ $((mh + ft + fb)) -eq 420 ] || fail "outer height $((mh + ft + fb)), not 420"
[ $((mx - fl)) -eq 37 ] && [ $((my - ft)) -eq 114 ] ||
    fail "outer position $((mx - fl)),$((my - ft)), not 37,114"

shot() { sleep 0.5; import -window root "$out/$1.png"; }
# The colour at client point X Y of the main window, as R,G,B.
pixel() {
    convert "$out/$1.png" -format \
        "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" \
        info:
}
# Takes screenshot SHOT until every listed pixel has its colour (the program repaints on its
# own time), for at most about ten seconds:
#   expect_pixels SHOT WHAT X Y RGB [X Y RGB ...]   (X Y in main-window client coordinates)
expect_pixels() {
    local name=$1 what=$2
    shift 2
    local tries=40 args got mismatch
    while :; do
        import -window root "$out/$name.png"
        mismatch=
        args=("$@")
        while [ ${#args[@]} -gt 0 ]; do
            got=$(pixel "$name" $((mx + args[0])) $((my + args[1])))
            if [ "$got" != "${args[2]}" ]; then
                mismatch="$what at ${args[0]},${args[1]}: $got, not ${args[2]}"
                break
            fi
            args=("${args[@]:3}")
        done
        [ -z "$mismatch" ] && return 0
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "$mismatch (in $out/$name.png)"
        sleep 0.25
    done
}
# Centre of cell k, in client coordinates.
cell_x() { echo $((24 + 16 * ($1 % 13) + 8)); }
cell_y() { echo $((48 + 24 * ($1 / 13) + 12)); }
click() { xdotool mousemove $((mx + $1)) $((my + $2)) click 1; sleep 0.2; }

expect_pixels start "the window at start: background, background between the controls, cell 20" \
    5 5 255,255,128 300 250 255,255,128 "$(cell_x 20)" "$(cell_y 20)" 224,224,224

# What an accessibility client reads: every text box and scroll bar by its design name.
# Prints NAME<TAB>TEXT-OR-VALUE lines; arguments as for atspi_probe.
read_accessible() {
    # The program's tree may still be coming up: a name not found yet is retried below.
    "$probe" "$@" >"$out/atspi.txt" 2>"$out/atspi.log" || true
    cut -f 1,3 "$out/atspi.txt" | sort
}
expect_accessible() { # WHAT EXPECTED-LINES PROBE-ARGUMENTS...
    local what=$1 want=$2 got
    shift 2
    for try in $(seq 20); do
        got=$(read_accessible "$@")
        [ "$got" = "$want" ] && return 0
        sleep 0.25
    done
    fail "$what: accessibility client read
$got
instead of
$want
$(grep -v '^dbus-daemon' "$out/atspi.log" | head -n 20)"
}
if [ -n "$probe" ]; then
    expect_accessible "the controls at start" "$(printf '%s\t%s\n' \
        Text1 '' Text2 '' Text3 '' Text4 'Associative Memory a la Hopfield & Hebb' \
        Text5 0 VScroll1 0)" Text1 Text2 Text3 Text4 Text5 VScroll1
fi

# A click on cell 20 turns it red.
click "$(cell_x 20)" "$(cell_y 20)"
expect_pixels cell-clicked "cells 20 and 21 after a click on 20" \
    "$(cell_x 20)" "$(cell_y 20)" 255,0,0 "$(cell_x 21)" "$(cell_y 21)" 224,224,224

# The letter A and Enter in the letter box, read from ./pattern2.
click 284 148 # Text1
xdotool type A
xdotool key Return
values=($(head -n 12 "$out/run/pattern2" | tr ',' ' '))
letter_a=()
for k in 0 17 20 30 77 154; do
    if [ "${values[k]}" = 1 ]; then want=255,0,0; else want=224,224,224; fi
    letter_a+=("$(cell_x $k)" "$(cell_y $k)" "$want")
done
expect_pixels letter-a "the letter A" "${letter_a[@]}"

# learn: the stored-pattern box shows 1.
text2_crop() { convert "$out/$1.png" -crop 41x41+$((mx + 264))+$((my + 56)) +repage "$out/$2.png"; }
click 252 368 # learn
text2_crop letter-a text2-before
for try in $(seq 40); do
    import -window root "$out/learned.png"
    text2_crop learned text2-after
    [ "$(compare -metric AE "$out/text2-before.png" "$out/text2-after.png" null: 2>&1)" != 0 ] &&
        break
    [ "$try" -lt 40 ] || fail "learn did not change the stored-pattern box"
    sleep 0.25
done

# The settings dialog: shown beside the disabled main window, out of the task bar.
click 480 296 # Settings
wait_for 20 has_window '^Settings$' || fail "no settings dialog"
dialog=$(find_window '^Settings$')
wait_for 20 viewable "$dialog" || fail "the settings dialog is not shown"
wait_for 20 has_extents "$dialog" || fail "no frame for the dialog"
sleep 0.3
read -r dx dy dw dh <<<"$(geometry "$dialog")"
read -r dl dr dt db <<<"$(extents "$dialog")"
echo "settings dialog: client $dw x $dh at $dx,$dy; frame $dl $dr $dt $db"
[ $((dw + dl + dr)) -eq 377 ] || fail "dialog outer width $((dw + dl + dr)), not 377"
# Its lowest controls end 257 pixels down, below the 249 that its outer height leaves: the
# client area grows to hold them and a margin as at its left edge (16 pixels).
[ "$dh" -eq 273 ] || fail "dialog client height $dh, not 257 + 16"
[ $((dx - dl)) -eq 177 ] && [ $((dy - dt)) -eq 115 ] || fail "dialog at $((dx - dl)),$((dy - dt))"
xprop -id "$dialog" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "the dialog has a task-bar entry"
xprop -id "$dialog" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$main")" ||
    fail "the dialog is not transient for the main window"
# It asks for a frame with a border and a title only: functions and decorations given (3),
# move alone (4), border and title (2 + 8). Openbox draws its buttons whatever a window asks.
xprop -id "$dialog" _MOTIF_WM_HINTS | grep -q '= 0x3, 0x4, 0xa, 0x0, 0x0$' ||
    fail "the dialog does not ask for a title-only frame: $(xprop -id "$dialog" _MOTIF_WM_HINTS)"
shot settings
# The disabled main window takes no clicks: learn changes nothing now.
click 252 368
shot settings-learn
text2_crop settings text2-disabled-before
text2_crop settings-learn text2-disabled-after
[ "$(compare -metric AE "$out/text2-disabled-before.png" "$out/text2-disabled-after.png" null: 2>&1)" = 0 ] ||
    fail "the disabled main window took a click"
# Alt+F4 and Escape leave it open; the main window cannot be closed meanwhile.
xdotool key --window "$dialog" Escape
xdotool windowactivate --sync "$dialog" key alt+F4 || true
sleep 0.3
viewable "$dialog" || fail "the dialog closed without OK"
xdotool windowactivate "$main" 2>/dev/null || true
xdotool key alt+F4
sleep 0.3
viewable "$main" || fail "the main window closed while the settings dialog was shown"
kill -0 "$program_pid" || fail "the program ended while the settings dialog was shown"
# OK: the dialog goes, the main window works again.
xdotool mousemove $((dx + 280 + 36)) $((dy + 224 + 16)) click 1
sleep 0.3
wait_for 10 sh -c "! xwininfo -id $dialog | grep -q IsViewable" || fail "OK did not hide the dialog"

# A refused key in the noise box shows the program's message box; its OK dismisses it.
click 284 228 # Text3
xdotool type 5
xdotool type x
wait_for 20 has_window '^Mnemora$' || fail "no message box"
box=$(find_window '^Mnemora$')
wait_for 20 viewable "$box" || fail "the message box is not shown"
shot message-box
[ "$(xdotool getactivewindow)" = "$box" ] || fail "the message box does not have the focus"
xdotool key Return
sleep 0.3
wait_for 10 sh -c "! xwininfo -id $box 2>/dev/null | grep -q IsViewable" || fail "the box stayed"

if [ -n "$probe" ]; then
    # The noise level as a screen reader reads it, and text set by an accessibility client:
    # digits are taken, anything else is refused.
    expect_accessible "noise level 5" "$(printf '%s\t%s\n' Text3 5 VScroll1 5)" Text3 VScroll1
    expect_accessible "noise level set to 42" "$(printf '%s\t%s\n' Text3 42 VScroll1 42)" \
        Text3=42 VScroll1
    expect_accessible "letters refused" "$(printf '%s\t%s\n' Text3 42 VScroll1 42)" \
        Text3=ab VScroll1
    expect_accessible "noise level set back to 5" "$(printf '%s\t%s\n' Text3 5 VScroll1 5)" \
        Text3=5 VScroll1
fi

# 20 percent noise on the learned letter, for the picture; then one update recalls it.
xdotool key BackSpace
xdotool type 20
xdotool key Return
shot noise
# The window with its frame alone, as a picture of the program.
convert "$out/noise.png" -crop 551x420+37+114 +repage "$out/window.png"
click 356 368 # Update
expect_pixels recalled "the letter A after the recall" "${letter_a[@]}"

# F2 in the main window opens the inspector, a window of its own beside it: on this screen
# both stand whole, their frames apart. The window manager is held still for a few seconds
# as F2 is pressed, as a busy machine's can be: the inspector is framed late, and must still
# be placed by its real frame.
xdotool windowactivate --sync "$main" || true
kill -STOP "$wm"
xdotool key F2
sleep 4
kill -CONT "$wm"
wait_for 20 has_window '^Inspector$' || fail "F2 opened no inspector"
inspector=$(find_window '^Inspector$')
wait_for 20 viewable "$inspector" || fail "the inspector is not shown"
wait_for 20 has_extents "$inspector" || fail "the window manager reports no frame for the inspector"
[ "$(xprop -id "$inspector" WM_CLASS | sed -n 's/.*= //p')" = "$(xprop -id "$main" WM_CLASS | sed -n 's/.*= //p')" ] ||
    fail "the inspector belongs to another program"
# Placed again once its frame is known, which the program sees some time after the window
# manager has set it: wait until it has stood still for two seconds.
last=
seen=
still=0
for _ in $(seq 80); do
    now="$(geometry "$inspector") $(extents "$inspector")"
    if [ "$now" = "$last" ]; then
        still=$((still + 1))
        [ "$still" -ge 8 ] && break
    else
        still=0
        seen="$seen; $now"
    fi
    last=$now
    sleep 0.25
done
echo "the inspector as it was placed (client x y w h, frame l r t b)$seen"
read -r ix iy iw ih <<<"$(geometry "$inspector")"
read -r il ir it ib <<<"$(extents "$inspector")"
echo "inspector: client $iw x $ih at $ix,$iy; frame $il $ir $it $ib"
# Both frames, left top right bottom (exclusive).
m_l=$((mx - fl)) m_t=$((my - ft)) m_r=$((mx + mw + fr)) m_b=$((my + mh + fb))
i_l=$((ix - il)) i_t=$((iy - it)) i_r=$((ix + iw + ir)) i_b=$((iy + ih + ib))
for frame in "main $m_l $m_t $m_r $m_b" "inspector $i_l $i_t $i_r $i_b"; do
    read -r name l t r b <<<"$frame"
    [ "$l" -ge 0 ] && [ "$t" -ge 0 ] && [ "$r" -le "$screen_width" ] && [ "$b" -le "$screen_height" ] ||
        fail "the $name window's frame $l,$t-$r,$b is not whole on the $screen screen"
done
[ "$i_l" -ge "$m_r" ] || [ "$i_r" -le "$m_l" ] || [ "$i_t" -ge "$m_b" ] || [ "$i_b" -le "$m_t" ] ||
    fail "the inspector $i_l,$i_t-$i_r,$i_b covers the main window $m_l,$m_t-$m_r,$m_b"
shot inspector
convert "$out/inspector.png" -crop "${iw}x${ih}+${ix}+${iy}" +repage "$out/inspector-window.png"
if [ -n "$probe" ]; then
    # Opened after the Update, it knows the state but not the energy before that Update; the
    # pattern learned from the letter A is named by it.
    expect_accessible "the inspector after the recall" "$(printf '%s\t%s\n' \
        'changed cells' 31 dynamics 'discrete, sequential, time step 1' energy -12168 \
        'energy change' '—' A 'm 1.000, distance 0, inverse 156, nearest' \
        rest 'at rest (fixed point)' time 1 updates 1 | sort)" \
        dynamics time updates 'changed cells' rest energy 'energy change' A
    # With the inspector open, the main window's Update still works: the time moves on.
    click 356 368 # Update
    expect_accessible "the time after an Update with the inspector open" \
        "$(printf '%s\t%s\n' Text5 2 updates 2 | sort)" Text5 updates
    # The weights' page, its tab found as a screen reader finds it, and clicked. With the one
    # letter stored every weight is +1 or -1: the heat map shows pure red and pure blue,
    # hundreds of pixels each.
    read -r tx ty tw th <<<"$("$probe" @Weights 2>/dev/null | awk -F '\t' '$2 == "page tab" {print $3; exit}')"
    [ -n "${tw:-}" ] || fail "no tab of the weights' page"
    xdotool mousemove $((tx + tw / 2)) $((ty + th / 2)) click 1
    sleep 0.5
    shot weights
    convert "$out/weights.png" -crop "${iw}x${ih}+${ix}+${iy}" +repage "$out/weights-window.png"
    count_colour() {
        convert "$out/weights-window.png" -fill black +opaque "$1" -fill white -opaque "$1" \
            -format '%[fx:int(mean*w*h+0.5)]' info:
    }
    for colour in 'rgb(255,0,0)' 'rgb(0,0,255)'; do
        n=$(count_colour "$colour")
        [ "$n" -gt 2000 ] || fail "the weights' page shows $n pixels of $colour, not a heat map"
    done
fi

# Closing the main window ends the program.
xdotool windowactivate --sync "$main" key alt+F4 || true
for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$program_pid" 2>/dev/null; then
    fail "the program did not end when its main window was closed"
fi
wait "$program_pid" || fail "the program ended with status $? (see $out/program.log)"

# Zoomed from the command line: the same window at 150 %, its outer size 8265 x 6300 twips at
# 10 twips a pixel, at its place; its cells where they are drawn then, and clickable there.
(cd "$out/run" && exec "$program" --zoom 150) >"$out/program-zoom.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
wait_for 60 has_window '^Mnemora  Version 0\.2$' ||
    no_window "no main window at 150 %" "$out/program-zoom.log"
main=$(find_window '^Mnemora  Version 0\.2$')
wait_for 20 has_extents "$main" || fail "the window manager reports no frame at 150 %"
read -r fl fr ft fb <<<"$(extents "$main")"
wait_for 20 sh -c "xwininfo -id $main | grep -q 'Width: $((827 - fl - fr))'" ||
    fail "the window at 150 % is not 827 pixels wide outside"
read -r mx my mw mh <<<"$(geometry "$main")"
echo "main window at 150 %: client $mw x $mh at $mx,$my"
[ $((mh + ft + fb)) -eq 630 ] || fail "outer height $((mh + ft + fb)) at 150 %, not 630"
[ $((mx - fl)) -eq 37 ] && [ $((my - ft)) -eq 114 ] ||
    fail "outer position $((mx - fl)),$((my - ft)) at 150 %, not 37,114"
cell_x() { echo $((36 + 24 * ($1 % 13) + 13)); }
cell_y() { echo $((72 + 36 * ($1 / 13) + 19)); }
click "$(cell_x 20)" "$(cell_y 20)"
expect_pixels zoom-150 "cells 20 and 21 at 150 % after a click on 20" \
    8 8 255,255,128 "$(cell_x 20)" "$(cell_y 20)" 255,0,0 "$(cell_x 21)" "$(cell_y 21)" 224,224,224
xdotool windowactivate --sync "$main" key alt+F4 || true
for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
wait "$program_pid" || fail "the program at 150 % ended with status $? (see $out/program-zoom.log)"
echo "PASS: screenshots in $out"
