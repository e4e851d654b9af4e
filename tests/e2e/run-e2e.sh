#!/usr/bin/env bash
# End-to-end runs of the built standalone program and VST3 module under Xvfb, each in
# a throw-away HOME. The page's answers come from the editor's probe
# (TONVALE_WEBVIEW_PROBE, see editor/WebViewProbe.h); screenshots are kept in OUT.
#   run-e2e.sh <case> <out dir> <standalone> <vst3 bundle> <e2e_plugin_host> <e2e_preset_state> <e2e_read_state>
# cases: standalone, sigterm, plugin, storage, nodisplay, themes
set -euo pipefail

case_name="$1" out="$2" standalone="$3" bundle="$(realpath "$4")" host="$5" preset="$6" reader="${7:-}"
mkdir -p "$out"
work="$(mktemp -d "${TMPDIR:-/tmp}/tonvale-e2e-$case_name.XXXXXX")"
export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
probe="$work/probe.txt"
export TONVALE_WEBVIEW_PROBE="$probe"

pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; [[ -f "$probe" ]] && sed 's/^/  probe: /' "$probe" >&2; exit 1; }

start_xvfb() {
    local n
    for n in $(seq 90 160); do
        [[ -e "/tmp/.X$n-lock" || -e "/tmp/.X11-unix/X$n" ]] && continue
        Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
        pids+=($!)
        for _ in $(seq 50); do
            if xdpyinfo -display ":$n" >/dev/null 2>&1; then export DISPLAY=":$n"; return; fi
            sleep 0.1
        done
    done
    fail "no Xvfb display could be started"
}

# wait_for <pattern> <seconds>: until a probe line matches.
wait_for() {
    for _ in $(seq $(( $2 * 10 ))); do
        grep -q -- "$1" "$probe" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "no probe line matching '$1' within $2 s"
}

screenshot() { # file [window name]
    local id=""
    [[ -n "${2:-}" ]] && id="$(xwininfo -root -tree | grep -F "\"$2\": (" | awk 'NR == 1 {print $1}')" || true
    import -window "${id:-root}" "$1" || import -window root "$1"
    echo "screenshot: $1"
}

# shows_page <png>: the bottom quarter of the window (less its resize corner) is flat
# background when only the fallback title shows, and holds the keyboard panel's
# borders and text when the page does.
shows_page() {
    local colours
    colours="$(convert "$1" -gravity South -crop 90%x25%+0+0 +repage -format %k info:)"
    (( colours >= 20 )) || fail "$1 shows no page ($colours colours in its lower quarter)"
}

# check <python expression over the probe's answers> <message>
check() {
    python3 - "$probe" "$1" "$2" <<'PY' || exit 1
import json, sys
lines = open(sys.argv[1]).read().splitlines()
answers = [json.loads(l[len("probe "):]) for l in lines if l.startswith("probe ")]
pages = [a for a in answers if a.get("what") == "page"]
states = [a for a in answers if a.get("what") == "states"]
events = [l[len("event "):] for l in lines if l.startswith("event ")]
if not eval(sys.argv[2]):
    print("FAIL: " + sys.argv[3], file=sys.stderr)
    for l in lines: print("  probe: " + l, file=sys.stderr)
    sys.exit(1)
PY
}

children_of() { cat /proc/"$1"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -v '^$' || true; }

# run_standalone <store value> <seconds to keep it open> <screenshot or -> [signal, default TERM]
run_standalone() {
    : > "$probe"
    TONVALE_WEBVIEW_PROBE_STORE="$1" "$standalone" >"$work/standalone.log" 2>&1 &
    local pid=$!
    pids+=($pid)
    wait_for '"what": "states"' 30
    sleep "$2"
    local kids; kids="$(children_of $pid)"
    [[ -n "$kids" ]] || fail "the standalone has no web-view process"
    [[ "$3" != "-" ]] && screenshot "$3" "Tonvale Sampler"
    local signal="${4:-TERM}"
    kill -"$signal" "$pid"
    local status=0
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "the standalone did not quit within 10 s of SIG$signal"
    wait "$pid" || status=$?
    [[ $status -eq 0 ]] || fail "the standalone ended with status $status after SIG$signal"
    for k in $kids; do
        kill -0 "$k" 2>/dev/null && fail "web-view process $k outlived the standalone"
    done
    grep -q '^closed$' "$probe" || fail "the editor was not closed in order"
}

# run_host <openings> <seconds> [names]: screenshots of each opening in OUT
run_host() {
    : > "$probe"
    local status=0
    "$host" "$bundle" "$1" "$2" "$out/hosted-$case_name" "${3:-}" >"$work/host.out" 2>"$work/host.err" || status=$?
    cat "$work/host.out"
    [[ $status -eq 0 ]] || { cat "$work/host.err" >&2; fail "the plug-in host ended with status $status"; }
}

settings="$HOME/.config/Tonvale Sampler.settings"
data="$HOME/.config/Kestrand Audio/Tonvale Sampler/WebView2"

case "$case_name" in
standalone)
    start_xvfb
    "$preset" "$settings" "$work/samples"
    run_standalone "" 2 "$out/standalone.png"
    shows_page "$out/standalone.png"
    check 'pages and pages[0]["app"] and pages[0]["news"]' "the served page is not the one shown"
    # Read as windows-1252, the title's "·" would come back as "Â·". The answer itself
    # carries that non-ASCII character from the page to the native side.
    check 'pages[0]["title"] == "Tonvale Sampler \u00b7 Kestrand Audio"' "the page's title is not read as UTF-8"
    check '"ready" in events' 'the page sent no "ready"'
    check 'states and states[0]["states"] >= 1 and states[0]["keys"] == 52' 'no "state" events reached the page'
    # Nothing changes while the standalone stands idle, and a state equal to the last
    # one is not sent again: the page gets the one after "ready" and hardly any more.
    check 'states[0]["states"] <= 3' 'an idle editor keeps sending states that change nothing'
    check 'states[0]["withPeaks"] >= 1 and states[0]["seq"] >= 1' 'the peaks did not follow "ready"'
    # The sample's name is "tône.wav": every state carries a non-ASCII character.
    check 'states[0]["shown"]["file"] == "t\u00f4ne.wav" and states[0]["shown"]["fold"] == "Off" and states[0]["shown"]["names"].startswith("STD")' \
          'the page did not apply the state (sample name, fold, octave names)'
    ;;
sigterm)
    start_xvfb
    for signal in TERM INT; do
        rm -f "$settings"
        run_standalone "" 1 - "$signal"
        [[ -f "$settings" ]] || fail "SIG$signal left no settings file"
        grep -q 'name="filterState"' "$settings" || fail "SIG$signal did not save the plug-in state"
    done
    ;;
plugin)
    start_xvfb
    run_host 1 6 names
    shows_page "$out/hosted-plugin-1.png"
    check 'pages and pages[0]["app"] and pages[0]["title"].startswith("Tonvale Sampler")' "the plug-in shows no page"
    check '"ready" in events and states and states[0]["states"] >= 1' 'no "ready" or no "state" events in the plug-in'
    check 'states[0]["shown"]["fold"] == "Off" and states[0]["shown"]["names"].startswith("STD")' \
          'the plug-in page did not apply the state'
    ;;
storage)
    start_xvfb
    run_standalone "standalone-1" 1 -
    check 'pages[0]["stored"] is None' 'a fresh profile already had a value'
    run_standalone "standalone-2" 1 -
    check 'pages[0]["stored"] == "standalone-1"' 'the standalone lost the page storage between runs'
    run_host 2 4
    check 'len(pages) == 2 and pages[0]["stored"] == "standalone-2"' 'the plug-in does not share the standalone page storage'
    check 'pages[1]["stored"] == "plugin-1"' 'the plug-in lost the page storage between editor openings'
    run_host 1 4
    check 'pages[0]["stored"] == "plugin-2"' 'the plug-in lost the page storage between host runs'
    [[ -d "$data/localstorage" || -d "$data/storage" ]] || fail "no web-view profile in $data"
    stray="$(find "$HOME" -maxdepth 3 -name '*juce_linux_subprocess*' | head -5)"
    [[ -z "$stray" ]] || fail "web-view folders named after the helper: $stray"
    ;;
themes)
    # The page is worked with the X pointer, as a user would, at design-pixel places
    # of the 900 x 600 page (the window opens at that size, the page at scale 1):
    # the menu button, the six swatches in the open menu, the rows of the effect list.
    start_xvfb
    "$preset" "$settings" "$work/samples"
    : > "$probe"
    "$standalone" >"$work/standalone.log" 2>&1 &
    pid=$!
    pids+=($pid)
    wait_for '"what": "states"' 30
    win="$(xdotool search --onlyvisible --name '^Tonvale Sampler$' | head -1)"
    [[ -n "$win" ]] || fail "no standalone window"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    # The page fills the window below JUCE's title bar, inside an even frame.
    frame=$(( (WIDTH - 900) / 2 ))
    page_x=$(( X + frame )) page_y=$(( Y + HEIGHT - frame - 600 ))
    at() { xdotool mousemove "$(( page_x + $1 ))" "$(( page_y + $2 ))"; }
    click() { at "$1" "$2"; xdotool click 1; sleep 0.3; }
    i=0
    for theme in ocean glacier nebula ember mint glass; do
        click 873 28                        # open the menu
        click $(( 682 + 33 * i )) 206       # the theme's swatch
        click 873 28                        # close the menu again
        sleep 1.2                           # past the swap flash
        screenshot "$out/theme-$theme.png" "Tonvale Sampler"
        shows_page "$out/theme-$theme.png"
        i=$(( i + 1 ))
    done
    # Each theme paints the page differently: six different mean colours.
    means="$(for theme in ocean glacier nebula ember mint glass; do
                 convert "$out/theme-$theme.png" -resize 1x1\! -format '%[pixel:p{0,0}]\n' info:
             done | sort -u | wc -l)"
    (( means == 6 )) || fail "the six themes show only $means different pages"

    # Drag the bottom row of the default chain (Filter) to the top, in small steps.
    at 614 431
    xdotool mousedown 1
    for y in $(seq 428 -6 296); do at 614 "$y"; sleep 0.02; done
    xdotool mouseup 1
    sleep 0.5
    screenshot "$out/theme-glass-reordered.png" "Tonvale Sampler"
    # Each pane once, for a look at how its texts fit in WebKitGTK's fonts.
    for row in 317:filter 355:saturation 431:reverb; do
        click 614 "${row%%:*}"
        sleep 0.3
        screenshot "$out/pane-${row##*:}.png" "Tonvale Sampler"
    done
    kill -TERM "$pid"
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "the standalone did not quit within 10 s of SIGTERM"
    grep -q '^event param$' "$probe" || fail "the drag sent no parameter"
    order="$("$reader" "$settings" fxOrder)"
    # Filter, Saturation, Delay, Reverb is row 22 of the effect-order table.
    [[ "$order" == 22 ]] || fail "the processor's fxOrder is '$order' after the drag, not 22"
    ;;
nodisplay)
    unset DISPLAY
    : > "$probe"
    # No SIGPIPE guard here: the editor itself must not start a web view.
    "$host" "$bundle" 1 3 "" >"$work/host.out" 2>"$work/host.err" || { cat "$work/host.err" >&2; fail "the host died without a display"; }
    ! grep -q '^probe ' "$probe" || fail "a page was shown without a display"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
