// Applies the "state" event that arrives 30 times a second. Most states differ from
// the last only in the playhead, and then only the snapshot is taken.
const ENV_KEYS = ['attack', 'decay', 'sustain', 'release', 'curveA', 'curveD', 'curveR'];
const WAVE_KEYS = ['sampleStart', 'sampleEnd', 'fadeIn', 'fadeOut'];
const REVERB_CUT_KEYS = ['revLo', 'revHi'];

// What the user is dragging is not taken from a state built before the drag's
// own changes reached the native side.
function takesKey(k) {
  // The flag covers the filter's nodes and the reverb's cut handles alike.
  if (eqDragging && (k.startsWith('flt') || REVERB_CUT_KEYS.includes(k))) return false;
  if (waveDrag && WAVE_KEYS.includes(k)) return false;
  if (handleDrag && ENV_KEYS.includes(k)) return false;
  return true;
}

// A note that begins from silence or from a release flashes the canvas.
function applySnap(snap) {
  const before = SNAP.stage;
  SNAP.stage = snap.stage ?? -1;
  SNAP.frac = snap.frac ?? 0;
  SNAP.level = snap.level ?? 0;
  SNAP.playPos = snap.playPos ?? -1;
  if (SNAP.stage >= 0 && SNAP.stage <= 2 && (before < 0 || before === 3)) pulse();
}

function applyState(msg) {
  msg = msg && typeof msg === 'object' ? msg : {};
  const sample = msg.sample && typeof msg.sample === 'object' ? msg.sample : {};
  const snap = msg.snap && typeof msg.snap === 'object' ? msg.snap : {};

  // The playhead alone is no change; starting or ending a drag is.
  const sig = JSON.stringify(Object.assign({}, msg, { snap: 0 }))
            + String(eqDragging) + String(waveDrag) + String(handleDrag);
  if (sig === lastStateSig) { applySnap(snap); return; }
  lastStateSig = sig;

  for (const k of Object.keys(msg))
    if (k !== 'sample' && k !== 'snap' && takesKey(k)) P[k] = msg[k];

  const naming = on(P.stdNames) ? 'std' : 'fl';
  if (naming !== S.naming) {
    S.naming = naming;
    lastNoteKey = '';
    setOct(S.oct);
  }

  syncKnobs(false);
  drawEnv();
  syncControls();

  S.loaded = !!sample.loaded;
  if (S.loaded) {
    S.name = sample.name || 'sample';
    S.duration = sample.duration || 0;
    S.hasPitch = !!sample.hasPitch;
    S.midi = sample.midi || 60;
    S.conf = sample.confidence || 0;
    S.removedMs = sample.removedMs || 0;
    S.pitchHz = sample.pitchHz || 0;
  }
  if (Array.isArray(sample.peaks)) {
    S.peaks = sample.peaks;
    drawWave();
  }

  const fileName = $('#fileName');
  fileName.textContent = S.loaded ? S.name : 'No sample';
  fileName.classList.toggle('empty', !S.loaded);
  $('#wrap').classList.toggle('loaded', S.loaded);
  $('#clearBtn').disabled = !S.loaded;
  if (!S.loaded && S.peaks) {
    S.peaks = null;
    drawWave();
  }

  renderTune();
  renderMeta();
  renderRange();
  paintKeys();
  applySnap(snap);
}
