#!/usr/bin/env bash
# The standalone program starts on a bare X server with no sound device, shows its
# window, and quits cleanly on SIGINT: the plug-in state is saved to the settings
# file and no process of its tree is left behind.
# usage: standalone-starts-and-quits.sh <standalone executable> <work dir>
set -euo pipefail

app="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/home"
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME

pick_display() {
    local n
    for n in $(seq 90 140); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then echo "$n"; return; fi
    done
    return 1
}

n="$(pick_display)"
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=":$n"
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

"$app" >"$work/app.log" 2>&1 &
app_pid=$!

shown=0
for _ in $(seq 150); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Tonvale Sampler"'; then shown=1; break; fi
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if [ "$shown" != 1 ]; then
    echo "the standalone window did not appear"; cat "$work/app.log"; exit 1
fi
sleep 1
import -window root "$work/standalone.png" 2>/dev/null || true

# The whole process tree: the web-view child and WebKit's processes do not carry the
# program's path in their command lines.
tree_of() {
    local p
    echo "$1"
    for p in $(cat /proc/"$1"/task/*/children 2>/dev/null); do tree_of "$p"; done
}
alive() { [[ -r "/proc/$1/stat" ]] && [[ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)" != Z ]]; }
tree="$(tree_of "$app_pid")"

kill -INT "$app_pid"
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then
    echo "the standalone did not quit within 10 s of SIGINT"; exit 1
fi
wait "$app_pid" && status=0 || status=$?
app_pid=""
if [ "$status" -ne 0 ]; then
    echo "the standalone exited with status $status"; cat "$work/app.log"; exit 1
fi

left=""
for _ in $(seq 20); do
    left=""
    for p in $tree; do alive "$p" && left+=" $p"; done
    [ -z "$left" ] && break
    sleep 0.1
done
if [ -n "$left" ]; then
    echo "processes of the standalone are left behind:$left"; ps -o pid,ppid,stat,args $left; exit 1
fi
settings="$HOME/.config/Tonvale Sampler.settings"
if [ ! -f "$settings" ]; then
    echo "no settings file after the quit: $settings"; ls -R "$HOME"; exit 1
fi
if ! grep -q 'name="filterState"' "$settings"; then
    echo "the quit did not save the plug-in state"; cat "$settings"; exit 1
fi

echo "ok"
