#!/usr/bin/env bash
# End-to-end runs of the built standalone program and VST3 module under Xvfb, each in
# a throw-away HOME. The page's answers come from the editor's probe
# (TONVALE_WEBVIEW_PROBE, see editor/WebViewProbe.h); screenshots are kept in OUT.
#   run-e2e.sh <case> <out dir> <standalone> <vst3 bundle> <e2e_plugin_host> <e2e_preset_state> <e2e_late_attach_host>
# cases: standalone, navigation, sigterm, plugin, storage, nodisplay, controls, panels, news, killed, jack, themes,
#        lateattach, childkilled, resolver, filedrop,
#        history, firstframe, onscreen, noaudio
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/probe-report.sh"

case_name="$1" out="$2" standalone="$3" bundle="$(realpath "$4")" host="$5" preset="$6" late_host="${7:-}"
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

start_xvfb() { # [screen size, default 1280x800]
    local n
    for n in $(seq 90 160); do
        [[ -e "/tmp/.X$n-lock" || -e "/tmp/.X11-unix/X$n" ]] && continue
        Xvfb ":$n" -screen 0 "${1:-1280x800}x24" -nolisten tcp >/dev/null 2>&1 &
        pids+=($!)
        for _ in $(seq 50); do
            if xdpyinfo -display ":$n" >/dev/null 2>&1; then export DISPLAY=":$n"; return; fi
            sleep 0.1
        done
    done
    fail "no Xvfb display could be started"
}

# write_tone_wav <file>: half a second of a 330 Hz tone, mono 16-bit 44.1 kHz.
write_tone_wav() {
    python3 - "$1" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * 330 * i / 44100))) for i in range(22050)))
PY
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
afters = [a for a in answers if a.get("what") == "after"]
panels = [a for a in answers if a.get("what") == "panels"]
news = [a for a in answers if a.get("what") == "news"]
events = [l[len("event "):] for l in lines if l.startswith("event ")]
if not eval(sys.argv[2]):
    print("FAIL: " + sys.argv[3], file=sys.stderr)
    for l in lines: print("  probe: " + l, file=sys.stderr)
    sys.exit(1)
PY
}

children_of() { cat /proc/"$1"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -v '^$' || true; }

# tree_of <pid>: the process and every process below it (the web-view child and
# WebKit's own processes), as they are now.
tree_of() {
    local p
    echo "$1"
    for p in $(children_of "$1"); do tree_of "$p"; done
}

# alive <pid>: the process runs (a zombie has ended).
alive() { [[ -r "/proc/$1/stat" ]] && [[ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)" != Z ]]; }

# expect_gone <seconds> <what> <pids...>: every one of them ends within the time.
expect_gone() {
    local seconds="$1" what="$2" p left
    shift 2
    for _ in $(seq $(( seconds * 10 ))); do
        left=""
        for p in "$@"; do alive "$p" && left+=" $p"; done
        [[ -z "$left" ]] && return 0
        sleep 0.1
    done
    left="${left# }"
    ps -o pid,ppid,stat,pcpu,args -p "${left// /,}" >&2 || true
    left=" $left"
    fail "processes of $what outlived it by $seconds s:$left"
}

# kill_tree_hard <pid> <what>: SIGKILL to the process alone, then none of its tree may remain.
kill_tree_hard() {
    local tree
    tree="$(tree_of "$1")"
    (( $(wc -w <<<"$tree") >= 3 )) || fail "$2 has no web-view processes: $tree"
    kill -KILL "$1"
    wait "$1" 2>/dev/null || true
    expect_gone 5 "$2" $tree
}

# run_standalone <store value> <seconds to keep it open> <screenshot or -> [signal, default TERM]
run_standalone() {
    : > "$probe"
    TONVALE_WEBVIEW_PROBE_STORE="$1" "$standalone" >"$work/standalone.log" 2>&1 &
    local pid=$!
    pids+=($pid)
    wait_for '"what": "states"' 30
    sleep "$2"
    local kids; kids="$(tree_of $pid | tail -n +2)"
    [[ -n "$kids" ]] || fail "the standalone has no web-view process"
    [[ "$3" != "-" ]] && screenshot "$3" "Tonvale Sampler"
    local signal="${4:-TERM}"
    kill -"$signal" "$pid"
    local status=0
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "the standalone did not quit within 10 s of SIG$signal"
    wait "$pid" || status=$?
    [[ $status -eq 0 ]] || fail "the standalone ended with status $status after SIG$signal"
    expect_gone 2 "the standalone" $kids
    grep -q '^closed$' "$probe" || fail "the editor was not closed in order"
}

# run_host <openings> <seconds> [names|play]: screenshots of each opening in OUT
run_host() {
    : > "$probe"
    local status=0
    "$host" "$bundle" "$1" "$2" "$out/hosted-$case_name" "${3:-}" >"$work/host.out" 2>"$work/host.err" || status=$?
    cat "$work/host.out"
    [[ $status -eq 0 ]] || { cat "$work/host.err" >&2; fail "the plug-in host ended with status $status"; }
}

# The standalone in the background, for a test that works its page by hand.
start_app() {
    TONVALE_WEBVIEW_PROBE_STORE="" "$standalone" >>"$work/standalone.log" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
}

stop_app() {
    kill -TERM "$app_pid"
    local status=0
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    wait "$app_pid" || status=$?
    [[ $status -eq 0 ]] || fail "the standalone ended with status $status"
}

# The page's own window (WebKit's, named after the web-view data folder), where the
# probe's element positions start.
web_view_origin() {
    local geometry
    geometry="$(xwininfo -root -tree | grep -F '"WebView2"' | grep -F ' 900x600+' | awk 'NR == 1 {print $NF}')"
    [[ -n "$geometry" ]] || fail "no 900 x 600 web-view window"
    IFS=+ read -r _ ox oy <<<"$geometry"
}

# latest <python expression over the newest probe report r> <seconds>: until it holds.
latest() {
    probe_holds "$probe" "$1" "$2" || fail "the page never showed: $1"
}

# Where the newest report puts a control, in screen pixels.
control_at() {
    python3 - "$probe" "$1" <<'PY'
import json, sys
reports = [json.loads(l[len("probe "):]) for l in open(sys.argv[1]).read().splitlines() if l.startswith("probe ")]
x, y = [r for r in reports if r.get("what") == "states"][-1]["at"][sys.argv[2]]
print(x, y)
PY
}

# press <control>, drag <control> <pixels upward>: as a user would, through the X server.
press() {
    local x y; read -r x y < <(control_at "$1")
    xdotool mousemove $(( ox + x )) $(( oy + y )) click 1
    sleep 0.4
}
drag() {
    local x y i; read -r x y < <(control_at "$1")
    xdotool mousemove $(( ox + x )) $(( oy + y )) mousedown 1
    for i in $(seq 1 10); do xdotool mousemove $(( ox + x )) $(( oy + y - $2 * i / 10 )); sleep 0.03; done
    xdotool mouseup 1
    sleep 0.4
}
page_shot() { # file [width height]
    import -window root -crop "${2:-900}x${3:-600}+$ox+$oy" +repage "$1"
    echo "screenshot: $1"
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
navigation)
    # Our own scheme on another host would be served our page again, bridge and all; the
    # web view must refuse to go there, as it refuses every address but our page's.
    start_xvfb
    TONVALE_WEBVIEW_PROBE_LEAVE="juce://elsewhere.example/" run_standalone "" 4 -
    check 'afters and afters[0]["href"].startswith("juce://juce.backend/") and afters[0]["app"]' \
          "the web view left our page"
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
    order="$("$preset" --print "$settings" | awk '$1 == "fxOrder" { print $2 + 0 }')"
    # Filter, Saturation, Delay, Reverb is row 22 of the effect-order table.
    [[ "$order" == 22 ]] || fail "the processor's fxOrder is '$order' after the drag, not 22"
    ;;
controls)
    # Clicks and a drag in the app's own web view reach the processor (read back from
    # the saved state), and a change on the native side moves the page's controls.
    start_xvfb
    "$preset" "$settings" "$work/samples"
    : > "$probe"
    start_app
    wait_for '"what": "states"' 30
    web_view_origin
    latest 'r["shown"]["mode"] == "poly" and r["shown"]["glide"] == "false" and r["shown"]["volume"] == "-1.9 dB"' 10
    page_shot "$out/page-header.png" 900 48
    press glSw
    press mono
    drag volume 60
    latest 'r["shown"]["mode"] == "mono" and r["shown"]["glide"] == "true" and r["shown"]["volume"] != "-1.9 dB"' 10
    press gear
    latest 'r["shown"]["menu"]' 5
    page_shot "$out/page-menu.png"
    press miAbout
    latest 'r["shown"]["about"] and not r["shown"]["menu"]' 5
    page_shot "$out/page-about.png"
    press aboutClose
    latest 'not r["shown"]["about"]' 5
    stop_app
    saved="$("$preset" --print "$settings")"
    for want in 'mono == 1' 'glideOn == 1' 'volume > 0.85'; do
        read -r id op value <<<"$want"
        awk -v id="$id" -v op="$op" -v v="$value" \
            '$1 == id { found = (op == "==") ? ($2 + 0 == v + 0) : ($2 + 0 > v + 0) } END { exit !found }' <<<"$saved" \
            || fail "the page's change did not reach the processor: want $want, saved $(grep "^$id " <<<"$saved")"
    done

    # Restored from the saved state, then reset from the menu: both changes come from
    # the native side, and the page follows.
    : > "$probe"
    start_app
    wait_for '"what": "states"' 30
    web_view_origin
    latest 'r["shown"]["mode"] == "mono" and r["shown"]["glide"] == "true"' 10
    press gear
    latest 'r["shown"]["menu"]' 5
    press miReset
    latest 'r["shown"]["mode"] == "poly" and r["shown"]["glide"] == "false" and r["shown"]["volume"] == "-1.9 dB" and r["shown"]["naming"] == "std"' 10
    stop_app
    ;;
history)
    # The page stays the instrument whatever would take a browser page back or away: a
    # right-click followed by the first item of a menu (WebKit's offers Back first, to
    # the empty page JUCE shows before ours), the page's own history.back(), and a
    # reload, after which the page starts afresh and connects again.
    start_xvfb
    for way in menu "history.back()" "location.reload()"; do
        "$preset" "$settings" "$work/samples"
        : > "$probe"
        if [[ "$way" == menu ]]; then start_app; else TONVALE_WEBVIEW_PROBE_SCRIPT="$way" start_app; fi
        wait_for '"what": "states"' 30
        web_view_origin
        latest 'r["shown"]["volume"] == "-1.9 dB" and r["shown"]["file"] == "t\u00f4ne.wav"' 10
        if [[ "$way" == menu ]]; then
            read -r x y < <(control_at wave)
            xdotool mousemove $(( ox + x )) $(( oy + y )) click 3
            sleep 0.5
            page_shot "$out/page-right-click.png"
            xdotool key Down Return
            sleep 2
            # A right-click on the waveform is no audition either.
            check '"noteOn" not in events' 'a right-click on the waveform played a note'
        else
            wait_for '"what": "after"' 15
            check 'afters[0]["href"].startswith("juce://juce.backend/") and afters[0]["app"]' "$way left our page"
        fi
        if [[ "$way" == "location.reload()" ]]; then
            check 'events.count("ready") == 2 and len(pages) == 2' 'the reloaded page did not send "ready" again'
        else
            check 'events.count("ready") == 1' "$way started the page again"
        fi
        page_shot "$out/page-after-${way%%(*}.png"
        shows_page "$out/page-after-${way%%(*}.png"
        latest 'r["at"]["volume"] is not None' 5
        drag volume 60
        latest 'r["shown"]["volume"] != "-1.9 dB" and r["states"] >= 2' 10
        check '"param" in events' "the knob drag after $way reached no parameter"
        # The newest report comes from a live page: its frame loop counts on.
        sleep 1.6
        check 'len(states) >= 2 and states[-1]["frames"] > states[-2]["frames"] > 0' "the page's frames stopped after $way"
        stop_app
    done
    ;;
firstframe)
    # From the window's first frame until the page paints, the window shows the page's
    # dark background, never WebKit's or GTK's light one: the screen every 100 ms.
    start_xvfb
    "$preset" "$settings" "$work/samples"
    : > "$probe"
    start_app
    frames="$work/frames"
    mkdir -p "$frames"
    win="" after_page=0 i=0
    while (( i < 150 && after_page < 3 )); do
        i=$(( i + 1 ))
        [[ -z "$win" ]] && win="$(xdotool search --onlyvisible --name '^Tonvale Sampler$' 2>/dev/null | head -1)" || true
        if [[ -n "$win" ]]; then
            shot="$frames/$(printf %03d "$i").png"
            import -window root "$shot"
            grep -q '"what": "states"' "$probe" && after_page=$(( after_page + 1 ))
        fi
        sleep 0.1
    done
    [[ -n "$win" ]] || fail "no standalone window"
    (( after_page == 3 )) || fail "the page did not start within the frames taken"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    light_max=0 shots=0
    for shot in "$frames"/*.png; do
        # The share of the window's pixels lighter than 80 % grey, in per cent.
        light="$(convert "$shot" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage -colorspace Gray -threshold 80% \
                 -format '%[fx:int(100*mean+0.5)]' info:)"
        (( light > light_max )) && light_max=$light
        (( light < 50 )) || fail "a start-up frame is mostly white: $light % of the window in $(basename "$shot")"
        shots=$(( shots + 1 ))
    done
    echo "start-up frames: $shots, at most $light_max % of the window light"
    montage "$frames"/*.png -crop "${WIDTH}x${HEIGHT}+$X+$Y" -resize 25% -geometry +2+2 -tile 6x "$out/start-up-frames.png"
    echo "screenshot: $out/start-up-frames.png"
    stop_app
    ;;
onscreen)
    # The page's own "Window size" entry, chosen twice (125 %, then 150 %), grows the
    # window from its top-left corner; on a 1920 x 1200 screen it must still fit.
    start_xvfb 1920x1200
    "$preset" "$settings" "$work/samples"
    : > "$probe"
    TONVALE_WEBVIEW_PROBE_SCRIPT="var size = document.getElementById('miSize'); size.click(); size.click();" start_app
    wait_for '"what": "after"' 30
    win="$(xdotool search --onlyvisible --name '^Tonvale Sampler$' | head -1)"
    [[ -n "$win" ]] || fail "no standalone window"
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$win")"
    screenshot "$out/window-150-percent.png"
    echo "window at 150 %: ${WIDTH}x${HEIGHT}+$X+$Y"
    (( WIDTH >= 1350 && HEIGHT >= 900 )) || fail "the window did not grow to 150 %: ${WIDTH}x${HEIGHT}"
    (( X >= 0 && Y >= 0 && X + WIDTH <= 1920 && Y + HEIGHT <= 1200 )) \
        || fail "the window at 150 % runs off the 1920 x 1200 screen: ${WIDTH}x${HEIGHT}+$X+$Y"
    stop_app
    ;;
noaudio)
    # Started with no sound card and no JACK server, the standalone cannot sound and
    # says so: one line on stderr, and a notice each time the page starts.
    start_xvfb
    "$preset" "$settings" "$work/samples"
    : > "$probe"
    TONVALE_WEBVIEW_PROBE_SCRIPT="location.reload()" start_app
    wait_for '"what": "states"' 30
    web_view_origin
    notice='r["shown"]["notice"] == ["No audio device: choose one in Options \u2192 Audio/MIDI Settings", True]'
    latest "$notice" 10
    sleep 0.5 # past the page's fade-in
    page_shot "$out/page-no-audio-device.png"
    wait_for '"what": "after"' 15
    check 'events.count("ready") == 2' 'the page did not start again'
    latest "$notice and r[\"states\"] >= 1" 10
    stop_app
    lines="$(grep -c 'no audio device is open' "$work/standalone.log" || true)"
    [[ "$lines" == 1 ]] || { cat "$work/standalone.log" >&2; fail "the standalone said $lines times on stderr that no audio device is open"; }
    ;;
panels)
    # A fresh instance (FL naming, root fold on) with its audio callback running: the
    # page's own controls load the demo, sound two notes and load a dropped file address.
    start_xvfb
    mkdir -p "$work/samples"
    write_tone_wav "$work/samples/Kick A.wav"
    export TONVALE_WEBVIEW_PROBE_PANELS="$work/samples/Kick A.wav"
    run_host 1 16 play
    shows_page "$out/hosted-panels-1.png"
    check 'panels and "error" not in panels[0]' 'the page could not be played'
    check 'panels[0]["demo"]["loaded"] and panels[0]["demo"]["file"].startswith("demo")' 'Demo did not load the demo sample'
    check 'panels[0]["demo"]["litPixels"] > panels[0]["demo"]["pixels"] // 20' 'the demo waveform was not drawn'
    check 'panels[0]["demo"]["note"] == "B4" and panels[0]["demo"]["cents"] == "+23¢ sharp"' 'the demo root does not read B4, +23 cents sharp'
    check 'panels[0]["click"]["sounded"] and panels[0]["click"]["silentAfter"]' 'a click on the waveform sounded no note, or it did not stop'
    check 'panels[0]["key"]["sounded"] and panels[0]["key"]["silentAfter"]' 'the computer key A sounded no note, or it did not stop'
    check 'events.count("noteOn") == 2 and events.count("noteOff") == 2' 'the notes were not one noteOn and one noteOff each'
    check '"dropPath" in events and panels[0]["drop"]["notice"] == "Loading Kick A.wav"' 'the dropped file address was not sent as a path'
    check 'panels[0]["drop"]["loaded"] and panels[0]["drop"]["file"] == "Kick A.wav"' 'the dropped path did not load'
    ;;
news)
    start_xvfb
    # The test item, and no way out: every request goes to a closed proxy port.
    export KESTRAND_NEWS_TEST=1 https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 ALL_PROXY=http://127.0.0.1:9
    news_settings="$HOME/.config/Kestrand Audio/news.settings"
    TONVALE_WEBVIEW_PROBE_NEWS=dismiss run_host 2 5
    check 'len(news) == 2 and all(n["shown"] and n["tag"] == "UPDATE" and n["title"] == "Version 1.1 is out" and n["link"] for n in news)' \
          'the test item did not show at each opening of the editor'
    check 'events.count("newsDismiss") == 2' 'the close button did not reach the native side'
    if [[ -f "$news_settings" ]] && grep -q dismissed "$news_settings"; then fail "the test item was recorded as dismissed"; fi
    # A later run of the program shows it again; its dot is in the page's corner.
    run_standalone "" 2 "$out/news-standalone.png"
    check 'len(news) == 1 and news[0]["shown"] and news[0]["body"].startswith("Test message")' 'the test item did not come back'
    dot="$(convert "$out/news-standalone.png" -crop 120x120+0+0 +repage -fuzz 6% -fill white -opaque '#8fa9d4' \
           -fill black +opaque white -format '%[fx:int(mean*w*h+0.5)]' info:)"
    (( dot >= 12 )) || fail "no news dot in the corner of $out/news-standalone.png ($dot pixels of its colour)"
    ;;
nodisplay)
    unset DISPLAY
    : > "$probe"
    # No SIGPIPE guard here: the editor itself must not start a web view.
    "$host" "$bundle" 1 3 "" >"$work/host.out" 2>"$work/host.err" || { cat "$work/host.err" >&2; fail "the host died without a display"; }
    ! grep -q '^probe ' "$probe" || fail "a page was shown without a display"
    # The standalone program says why it cannot run, and ends.
    status=0
    timeout 20 "$standalone" >"$work/standalone.out" 2>"$work/standalone.err" || status=$?
    [[ $status -ne 0 && $status -ne 124 ]] || fail "the standalone without a display ended with status $status"
    [[ "$(cat "$work/standalone.err")" == "Tonvale Sampler needs a display: DISPLAY is not set" && ! -s "$work/standalone.out" ]] \
        || { cat "$work/standalone.out" "$work/standalone.err" >&2; fail "the standalone did not print its one line"; }
    ;;
killed)
    # A crashed host or program must not leave its web-view processes behind.
    start_xvfb
    : > "$probe"
    "$standalone" >"$work/standalone.log" 2>&1 &
    pids+=($!)
    wait_for '"what": "states"' 30
    kill_tree_hard $! "the standalone"
    : > "$probe"
    "$host" "$bundle" 1 120 "" >"$work/host.out" 2>"$work/host.err" &
    pids+=($!)
    wait_for '"what": "states"' 30
    kill_tree_hard $! "the plug-in host"
    ;;
lateattach)
    # A host that attaches the editor to its window only after the web view has started
    # on the plug-in wrapper's own thread, which ends at the attachment. The news request
    # fails at once (a closed proxy port), so that the close time is the web view's.
    start_xvfb
    export https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 ALL_PROXY=http://127.0.0.1:9
    : > "$probe"
    status=0
    "$late_host" "$bundle" 8 >"$work/late.out" 2>"$work/late.err" || status=$?
    cat "$work/late.out"
    [[ $status -eq 0 ]] || { cat "$work/late.err" >&2; fail "the late-attaching host ended with status $status"; }
    check '"ready" in events and states and states[0]["states"] >= 1' 'the page of the editor attached late sent no "ready" or got no "state"'
    ;;
childkilled)
    # The web view's process dies under an open editor (a crash, the OOM killer): the
    # host neither spins nor hangs, and the editor closes at once.
    # Once in a host that keeps SIGPIPE's default action (the end of the process) and
    # once in one that ignores it; the disposition is inherited by the host. The news
    # request fails at once (a closed proxy port), so that the close time is the web view's.
    start_xvfb
    export https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 ALL_PROXY=http://127.0.0.1:9
    for sigpipe in default ignored; do
        if [[ $sigpipe == ignored ]]; then (trap '' PIPE; run_host 1 5 killchild); else run_host 1 5 killchild; fi
        check '"ready" in events' 'the page never started, so its process was not killed in use'
    done
    ;;
jack)
    # The standalone as a JACK client of a server of its own (the dummy back end).
    start_xvfb
    export JACK_DEFAULT_SERVER="tonvale-e2e-$$"
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    pids+=($!)
    jack_wait -w -t 10 >/dev/null || { cat "$work/jackd.log" >&2; fail "the JACK server did not start"; }
    "$preset" "$settings" "$work/samples" jack
    : > "$probe"
    TONVALE_WEBVIEW_PROBE_NOTE=60 "$standalone" >"$work/standalone.log" 2>&1 &
    app=$!
    pids+=($app)
    for _ in $(seq 150); do jack_lsp 2>/dev/null | grep -qx 'Tonvale Sampler:out_2' && break; sleep 0.1; done
    jack_lsp 2>/dev/null | grep -qx 'Tonvale Sampler:out_1' || { cat "$work/standalone.log" >&2; fail "the standalone did not join the JACK server"; }
    jack_rec -f "$work/out.wav" -d 16 -b 16 'Tonvale Sampler:out_1' 'Tonvale Sampler:out_2' >"$work/rec.log" 2>&1 &
    rec=$!
    pids+=($rec)
    wait_for '^event noteOn$' 40
    # With a device that plays, neither the page nor stderr speaks of a missing one.
    wait_for '"what": "states"' 10
    check 'states and states[-1]["shown"]["notice"] == ["", False]' 'the page shows a notice while JACK plays'
    grep -q 'no audio device' "$work/standalone.log" && fail "the standalone reports no audio device while JACK plays"
    wait "$rec" || { cat "$work/rec.log" >&2; fail "jack_rec failed"; }
    kill -INT "$app"
    wait "$app" || fail "the standalone did not quit cleanly on SIGINT"
    python3 - "$work/out.wav" <<'PY' || fail "the note did not reach the JACK output ports"
import struct, sys, wave
w = wave.open(sys.argv[1])
assert w.getnchannels() == 2 and w.getsampwidth() == 2, (w.getnchannels(), w.getsampwidth())
frames = w.readframes(w.getnframes())
values = struct.unpack('<%dh' % (len(frames) // 2), frames)
peaks = [max(abs(v) for v in values[ch::2]) / 32768.0 for ch in (0, 1)]
print("JACK capture: %d frames, peaks %.3f %.3f" % (w.getnframes(), peaks[0], peaks[1]))
sys.exit(0 if min(peaks) > 0.1 else 1)
PY
    ;;
resolver)
    # A name server that never answers: the news lookup hangs (the stuck-resolver lookup,
    # preloaded, holds the maker's host name for 30 s), and SIGTERM still ends the program
    # within the editor's 7 s wait for its request and a little more.
    start_xvfb
    lookups="$work/lookups"
    host_name="$(python3 -c 'import sys, urllib.parse; print(urllib.parse.urlsplit(sys.argv[1]).hostname)' \
                 "$(grep -o 'newsEndpoint = "[^"]*"' "$(dirname "$0")/../../news/MakerAddresses.h" | cut -d'"' -f2)")"
    [[ -n "$host_name" ]] || fail "no news endpoint in MakerAddresses.h"
    : > "$probe"
    LD_PRELOAD="$(dirname "$host")/libe2e_stuck_resolver.so" TONVALE_STUCK_HOSTS="$host_name" TONVALE_STUCK_SECONDS=30 \
        TONVALE_STUCK_LOG="$lookups" "$standalone" >"$work/standalone.log" 2>&1 &
    pid=$!
    pids+=($pid)
    wait_for '"what": "states"' 30
    for _ in $(seq 50); do grep -qx "stuck $host_name" "$lookups" 2>/dev/null && break; sleep 0.1; done
    grep -qx "stuck $host_name" "$lookups" 2>/dev/null || fail "the news lookup of $host_name did not hang"
    kids="$(tree_of $pid | tail -n +2)"
    [[ -n "$kids" ]] || fail "the standalone has no web-view process"
    start=$(date +%s%N)
    kill -TERM "$pid"
    for _ in $(seq 400); do alive "$pid" || break; sleep 0.05; done
    took=$(( ($(date +%s%N) - start) / 1000000 ))
    echo "quit $took ms after SIGTERM, its news lookup hanging"
    alive "$pid" && fail "the standalone did not quit within 20 s of SIGTERM"
    status=0
    wait "$pid" || status=$?
    [[ $status -eq 0 ]] || { cat "$work/standalone.log" >&2; fail "the standalone ended with status $status"; }
    (( took < 8000 )) || fail "the standalone took $took ms to quit on SIGTERM while its news lookup hung"
    grep -qx "unstuck $host_name" "$lookups" && fail "the lookup ended before the program did: nothing was shown"
    expect_gone 2 "the standalone" $kids
    grep -q '^closed$' "$probe" || fail "the editor was not closed in order"
    ;;
filedrop)
    # A file dragged from another program onto the standalone's page, through the X
    # server: a GTK drag source offers it as text/uri-list, as a file manager does.
    start_xvfb
    mkdir -p "$work/samples"
    write_tone_wav "$work/samples/Kick A.wav"
    echo "not a sound" > "$work/samples/notes.txt"
    : > "$probe"
    start_app
    wait_for '"what": "states"' 30
    web_view_origin
    source_script="$(dirname "${BASH_SOURCE[0]}")/drag-source.py"
    # drag_file <file, or --text and a text> <screenshot>: pressed in the source's window,
    # moved in steps onto the waveform and held there until a report shows the
    # highlight, then released.
    drag_file() {
        local shot="${*: -1}"
        : > "$work/source.out"
        /usr/bin/python3 "$source_script" "${@:1:$#-1}" >"$work/source.out" 2>&1 &
        local src=$! x y i
        pids+=($src)
        for _ in $(seq 100); do grep -q '^ready$' "$work/source.out" && break; sleep 0.1; done
        grep -q '^ready$' "$work/source.out" || { cat "$work/source.out" >&2; fail "the drag source did not start"; }
        read -r x y < <(control_at wrap)
        x=$(( ox + x )) y=$(( oy + y ))
        xdotool mousemove 80 45 mousedown 1
        for i in $(seq 1 25); do xdotool mousemove $(( 80 + (x - 80) * i / 25 )) $(( 45 + (y - 45) * i / 25 )); sleep 0.04; done
        for i in $(seq 1 10); do xdotool mousemove $(( x + i % 2 * 4 )) "$y"; sleep 0.2; done
        latest 'r["shown"]["over"]' 6
        page_shot "$shot"
        xdotool mouseup 1
        # GTK ends the drag once the target says it is done; the checks after each drag
        # tell whether the drop arrived, so a source left waiting is only ended here.
        for _ in $(seq 50); do alive "$src" || break; sleep 0.1; done
        if alive "$src"; then echo "the drag source of $1 was still waiting" >&2; kill "$src" 2>/dev/null || true; fi
        sleep 0.3
    }
    drag_file "$work/samples/Kick A.wav" "$out/drop-over.png"
    latest 'r["shown"]["file"] == "Kick A.wav" and not r["shown"]["over"]' 10
    check 'events.count("dropPath") == 1' 'the dropped file was not loaded through "dropPath"'
    drag_file "$work/samples/notes.txt" "$out/drop-over-loaded.png"
    page_shot "$out/drop-not-audio.png"
    latest 'r["shown"]["toast"] == "That is not an audio file" and not r["shown"]["over"]' 5
    latest 'r["shown"]["file"] == "Kick A.wav"' 3
    check 'events.count("dropPath") == 1' 'the file that is not audio was sent on'
    # Text that names no file, as dragged from an editor: it reaches the editor as text.
    drag_file --text "a few words" "$out/drop-over-text.png"
    latest 'r["shown"]["toast"] == "Could not read the dropped item" and not r["shown"]["over"]' 5
    latest 'r["shown"]["file"] == "Kick A.wav"' 3
    check 'events.count("dropPath") == 1' 'the dropped text was sent on'
    stop_app
    saved="$("$preset" --print "$settings" | sed -n 's/^samplePath //p')"
    [[ "$saved" == "$work/samples/Kick A.wav" ]] || fail "the saved state names '$saved', not the dropped file"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
