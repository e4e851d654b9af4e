#!/usr/bin/env bash
# Idle CPU of the standalone program with its editor open under Xvfb: the program's
# own process, and the whole tree (the web view's process and WebKit's helpers),
# from /proc/<pid>/stat over a window of N seconds, each run in a fresh throw-away
# HOME. The theme is picked in the page's menu with the X pointer (xdotool); with a
# sample, the page's Demo button is clicked as a user would, found and its load
# confirmed through the editor's probe (TONVALE_WEBVIEW_PROBE, as the e2e runs do),
# because parts of the page move only while a sample is loaded. "news" is the demo with
# the feed's test item shown (its dot pulses), with every request sent to a closed port.
#   bench/measure-standalone-idle-cpu.sh <standalone binary> [seconds, default 20]
#                                        [theme or "all", default all]
#                                        [none|demo|news|both (none, demo)|all, default both]
# One line per run: theme, sample, the program's share and the tree's, in % of one core.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/probe-report.sh"
standalone="$1" seconds="${2:-20}" which="${3:-all}" samples="${4:-both}"
all_themes=(ocean glacier nebula ember mint glass)
[[ "$which" == all ]] && themes=("${all_themes[@]}") || themes=("$which")
case "$samples" in none) modes=(none) ;; demo) modes=(demo) ;; news) modes=(news) ;; both) modes=(none demo) ;;
    all) modes=(none demo news) ;;
    *) echo "unknown sample mode $samples" >&2; exit 2 ;; esac

base="$(mktemp -d)"
pids=()
app=""
quit_app() { # SIGINT: the program quits cleanly and takes its web view with it
    [[ -n "$app" ]] || return 0
    kill -INT "$app" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
}
trap 'quit_app; for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$base"' EXIT

for n in $(seq 170 220); do
    [[ -e "/tmp/.X$n-lock" || -e "/tmp/.X11-unix/X$n" ]] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
    sleep 1; export DISPLAY=":$n"; break
done

# holds <python expression over the newest probe report r> <seconds>: until it holds, or fails.
holds() { probe_holds "$probe" "$1" "$2"; }
latest() {
    holds "$@" && return 0
    echo "the page never showed: $1" >&2
    grep '^probe .*"states"' "$probe" | tail -1 >&2
    exit 1
}

tree() { # the process and all its descendants
    local p="$1"; echo "$p"
    for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do tree "$c"; done
}
ticks() { awk '{ print $14 + $15 }' /proc/"$1"/stat 2>/dev/null || echo 0; }
sum() { local t=0; for p in "$@"; do t=$(( t + $(ticks "$p") )); done; echo $t; }

measure() { # theme mode
    local theme="$1" mode="$2" index=-1 i
    for i in "${!all_themes[@]}"; do [[ "${all_themes[$i]}" == "$theme" ]] && index=$i; done
    (( index >= 0 )) || { echo "unknown theme $theme" >&2; exit 2; }
    export HOME="$base/home-$theme-$mode"
    mkdir -p "$HOME"
    probe="$base/probe-$theme-$mode.txt"
    : > "$probe"
    local news=()
    [[ "$mode" == news ]] && news=(KESTRAND_NEWS_TEST=1 https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9
                                   ALL_PROXY=http://127.0.0.1:9)
    env "${news[@]}" TONVALE_WEBVIEW_PROBE="$probe" "$standalone" >/dev/null 2>&1 & app=$!
    latest 'r["at"]["demo"] is not None' 30
    sleep 4 # the rest of start-up and page load is not idle

    # The page's design places at scale 1: the menu button and the swatches in the menu.
    local win X Y WIDTH HEIGHT SCREEN frame ox oy x y loaded
    win="$(xdotool search --onlyvisible --name '^Tonvale Sampler$' | head -1)"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    frame=$(( (WIDTH - 900) / 2 ))
    click() { xdotool mousemove "$(( X + frame + $1 ))" "$(( Y + HEIGHT - frame - 600 + $2 ))" click 1; sleep 0.3; }
    click 873 28
    click $(( 682 + 33 * index )) 206
    click 873 28

    if [[ "$mode" != none ]]; then
        # The probe's positions are page pixels, from the page's corner in the window.
        ox=$(( X + frame )) oy=$(( Y + HEIGHT - frame - 600 ))
        read -r x y < <(python3 - "$probe" <<'PY'
import json, sys
reports = [json.loads(l[len("probe "):]) for l in open(sys.argv[1]).read().splitlines() if l.startswith("probe ")]
print(*[r for r in reports if r.get("what") == "states"][-1]["at"]["demo"])
PY
)
        # On a loaded machine a click now and then goes astray: try again.
        loaded='r["shown"]["file"].startswith("demo") and r["shown"]["note"] not in ("", "\u2014")'
        for _ in 1 2; do
            xdotool mousemove $(( ox + x )) $(( oy + y )) sleep 0.2 click 1
            holds "$loaded" 8 && break
        done
        latest "$loaded" 8
    fi
    if [[ "$mode" == news ]]; then
        probe_holds "$probe" 'r["shown"]' 10 news || { echo "the news dot never showed" >&2; exit 1; }
    fi
    xdotool mousemove 0 0 # off the window, so that no hover state stays
    sleep 3               # past the swap flash and the note's bump

    local procs main0 main1 all0 all1 t0 t1
    procs=$(tree $app)
    main0=$(ticks $app); all0=$(sum $procs); t0=$(date +%s.%N)
    sleep "$seconds"
    main1=$(ticks $app); all1=$(sum $procs); t1=$(date +%s.%N)
    quit_app
    python3 - "$theme" "$mode" "$main0" "$main1" "$all0" "$all1" "$t0" "$t1" "$(getconf CLK_TCK)" "$(echo $procs | wc -w)" <<'PY'
import sys
theme, mode = sys.argv[1:3]
m0, m1, a0, a1 = map(int, sys.argv[3:7]); t0, t1 = map(float, sys.argv[7:9]); hz = int(sys.argv[9])
wall = t1 - t0
print(f"{theme:8} {mode:5} program {100.0 * (m1 - m0) / hz / wall:5.2f} %  tree {100.0 * (a1 - a0) / hz / wall:5.2f} %"
      f"  ({sys.argv[10]} processes, {wall:.1f} s)")
PY
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for theme in "${themes[@]}"; do
    for mode in "${modes[@]}"; do measure "$theme" "$mode"; done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
