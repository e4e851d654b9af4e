#!/usr/bin/env bash
# Idle CPU of the standalone program with its editor open under Xvfb: the program's
# own process, and the whole tree (the web view's process and WebKit's helpers),
# from /proc/<pid>/stat over a window of N seconds, in a throw-away HOME. With a
# theme id, the theme is first picked in the page's menu with the X pointer (xdotool).
#   bench/measure-standalone-idle-cpu.sh <standalone binary> [seconds, default 20] [theme]
set -euo pipefail
standalone="$1" seconds="${2:-20}" theme="${3:-}"
work="$(mktemp -d)"
export HOME="$work"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"' EXIT

for n in $(seq 170 220); do
    [[ -e "/tmp/.X$n-lock" || -e "/tmp/.X11-unix/X$n" ]] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
    sleep 1; export DISPLAY=":$n"; break
done
"$standalone" >/dev/null 2>&1 & main=$!; pids+=($main)
sleep 8 # start-up and page load are not idle

if [[ -n "$theme" ]]; then
    # The page's design places at scale 1: the menu button and the swatches in the menu.
    themes=(ocean glacier nebula ember mint glass)
    index=-1
    for i in "${!themes[@]}"; do [[ "${themes[$i]}" == "$theme" ]] && index=$i; done
    (( index >= 0 )) || { echo "unknown theme $theme" >&2; exit 2; }
    win="$(xdotool search --onlyvisible --name '^Tonvale Sampler$' | head -1)"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    frame=$(( (WIDTH - 900) / 2 ))
    click() { xdotool mousemove "$(( X + frame + $1 ))" "$(( Y + HEIGHT - frame - 600 + $2 ))" click 1; sleep 0.3; }
    click 873 28
    click $(( 682 + 33 * index )) 206
    click 873 28
    xdotool mousemove 0 0 # off the window, so that no hover state stays
    sleep 3
fi

tree() { # the process and all its descendants
    local p="$1"; echo "$p"
    for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do tree "$c"; done
}
ticks() { awk '{ print $14 + $15 }' /proc/"$1"/stat 2>/dev/null || echo 0; }
sum() { local t=0; for p in "$@"; do t=$(( t + $(ticks "$p") )); done; echo $t; }

procs=$(tree $main)
main0=$(ticks $main); all0=$(sum $procs); t0=$(date +%s.%N)
sleep "$seconds"
main1=$(ticks $main); all1=$(sum $procs); t1=$(date +%s.%N)
hz=$(getconf CLK_TCK)
python3 - "$main0" "$main1" "$all0" "$all1" "$t0" "$t1" "$hz" "$(echo $procs | wc -w)" <<'PY'
import sys
m0, m1, a0, a1 = map(int, sys.argv[1:5]); t0, t1 = map(float, sys.argv[5:7]); hz = int(sys.argv[7])
wall = t1 - t0
print(f"standalone process: {100.0 * (m1 - m0) / hz / wall:.2f} % of one core over {wall:.1f} s")
print(f"with its web-view processes ({sys.argv[8]} processes): {100.0 * (a1 - a0) / hz / wall:.2f} % of one core")
PY
