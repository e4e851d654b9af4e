const ENV_KEYS = ['attack', 'decay', 'sustain', 'release', 'curveA', 'curveD', 'curveR'];
const WAVE_KEYS = ['sampleStart', 'sampleEnd', 'fadeIn', 'fadeOut'];

function takesKey(k) {
  if (eqDragging && k.startsWith('flt')) return false;
  if (waveDrag && WAVE_KEYS.includes(k)) return false;
  if (handleDrag && ENV_KEYS.includes(k)) return false;
  return true;
}

function applySnap(snap) {
  const before = SNAP.stage;
  SNAP.stage = snap.stage ?? -1;
  SNAP.frac = snap.frac ?? 0;
  SNAP.level = snap.level ?? 0;
  SNAP.playPos = snap.playPos ?? -1;
  if (SNAP.stage >= 0 && SNAP.stage <= 2 && (before < 0 || before === 3)) pulse();
}

function applyState(msg) {
  msg = msg || {};
  const sample = msg.sample || {};
  const snap = msg.snap || {};

  // The playhead alone is no change; starting or ending a drag is.
  const sig = JSON.stringify(Object.assign({}, msg, { snap: 0 }))
            + String(eqDragging) + String(waveDrag) + String(handleDrag);
  if (sig === lastStateSig) { applySnap(snap); return; }
  lastStateSig = sig;

  for (const k of Object.keys(msg))
    if (k !== 'sample' && k !== 'snap' && takesKey(k)) P[k] = msg[k];

  S.naming = on(P.stdNames) ? 'std' : 'fl';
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
  if (Array.isArray(sample.peaks)) S.peaks = sample.peaks;

  const fileName = $('#fileName');
  fileName.textContent = S.loaded ? S.name : 'No sample';
  fileName.classList.toggle('empty', !S.loaded);
  $('#wrap').classList.toggle('loaded', S.loaded);
  $('#clearBtn').disabled = !S.loaded;
  if (!S.loaded && S.peaks) S.peaks = null;

  applySnap(snap);
}
