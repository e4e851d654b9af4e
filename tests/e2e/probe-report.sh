# Sourced by the end-to-end runs and the idle bench, which read the page through the
# editor's probe (TONVALE_WEBVIEW_PROBE, editor/WebViewProbe.h).

# probe_holds <probe file> <python expression over the newest report r> <seconds> [kind]:
# succeeds once the newest report of the kind ("states" unless given, or "news", ...)
# makes the expression true, fails when the time runs out first.
probe_holds() {
    for _ in $(seq $(( $3 * 4 ))); do
        python3 - "$1" "$2" "${4:-states}" <<'PY' && return 0
import json, sys
reports = [json.loads(l[len("probe "):]) for l in open(sys.argv[1]).read().splitlines() if l.startswith("probe ")]
reports = [r for r in reports if r.get("what") == sys.argv[3]]
r = reports[-1] if reports else None
sys.exit(0 if r is not None and eval(sys.argv[2]) else 1)
PY
        sleep 0.25
    done
    return 1
}
