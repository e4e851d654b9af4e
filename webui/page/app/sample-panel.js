// The sample panel: the waveform, the playback region with its fades, the root-note
// audition and the panel's buttons. Pointer distances are window pixels, so the hit
// zones keep their size however far the page is scaled.
const wrap = $('#wrap');
const waveCanvas = $('#wave');
const overCanvas = $('#over');

// The wave area's size in design pixels at the last sizing, and the overlay's context.
let cw = 0;
let ch = 0;
let og = null;
// What the overlay shows now. The frame loop redraws it only when that changes: an
// unchanged redraw still repaints the canvas, which the web view does in software.
let overlayShown = '';
// The note a press on the waveform started and its release has not yet stopped.
let auditionNote = null;

function sizeCanvases() {
  const r = window.devicePixelRatio || 1;
  cw = wrap.clientWidth;
  ch = wrap.clientHeight;
  for (const c of [waveCanvas, overCanvas]) {
    c.width = Math.round(cw * r);
    c.height = Math.round(ch * r);
    c.getContext('2d').setTransform(r, 0, 0, r, 0, 0);
  }
  og = overCanvas.getContext('2d');
  overlayShown = ''; // resizing cleared it
  drawWave();
}

function drawWave() {
  const g = waveCanvas.getContext('2d');
  g.clearRect(0, 0, cw, ch);
  const peaks = S.peaks;
  if (!cw || !peaks || !peaks.length) return;
  const mid = ch / 2;
  const amp = 0.45 * ch;
  const bins = Math.floor(peaks.length / 2);
  const grad = g.createLinearGradient(0, 0, 0, ch);
  grad.addColorStop(0, TC.c);
  grad.addColorStop(0.5, TC.a);
  grad.addColorStop(1, TC.c);
  g.fillStyle = 'rgba(255,255,255,.05)';
  g.fillRect(0, mid - 0.5, cw, 1);
  g.fillStyle = grad;
  for (let px = 0; px < cw; px++) {
    const b = Math.min(bins - 1, Math.floor(px / cw * bins));
    const lo = peaks[2 * b];
    const hi = peaks[2 * b + 1];
    g.fillRect(px, mid - hi * amp, 1, Math.max(1, (hi - lo) * amp));
  }
}

// A fade's length as a fraction of the sample, held inside 95 % of the region so that
// a region shrunk under a long fade still draws it within the region.
function fadeFrac(which) {
  const total = Math.max(1, S.duration * 1000);
  const span = Math.max(0, P.sampleEnd - P.sampleStart);
  return clamp((which === 'in' ? P.fadeIn : P.fadeOut) / total, 0, 0.95 * span);
}

function waveFrac(ev) {
  const r = wrap.getBoundingClientRect();
  return clamp((ev.clientX - r.left) / r.width, 0, 1);
}

const regionParts = ['#thS', '#thE', '#shadeL', '#shadeR', '#fhIn', '#fhOut'].map(sel => $(sel));

function renderRange() {
  const s = clamp(P.sampleStart, 0, 1);
  const e = clamp(P.sampleEnd, 0, 1);
  for (const el of regionParts) el.style.display = S.loaded ? '' : 'none';
  const reset = $('#rangeReset');
  if (!S.loaded) {
    reset.disabled = true;
    return;
  }
  const [thS, thE, shadeL, shadeR, fhIn, fhOut] = regionParts;
  thS.style.left = s * 100 + '%';
  thE.style.left = e * 100 + '%';
  shadeL.style.width = s * 100 + '%';
  shadeR.style.width = (1 - e) * 100 + '%';
  const total = S.duration * 1000;
  $('#thSLbl').textContent = fmtMs(s * total);
  $('#thELbl').textContent = fmtMs(e * total);
  placeMarkerLabels(s, e);
  fhIn.style.left = (s + fadeFrac('in')) * 100 + '%';
  fhOut.style.left = (e - fadeFrac('out')) * 100 + '%';
  reset.disabled = s < 0.001 && e > 0.999 && P.fadeIn < 1 && P.fadeOut < 1;
}

function drawPlayhead() {
  if (!og) return;
  const s = P.sampleStart * cw;
  const e = P.sampleEnd * cw;
  const fi = fadeFrac('in') * cw;
  const fo = fadeFrac('out') * cw;
  const shown = [cw, ch, S.loaded, s, e, fi, fo, SNAP.playPos].join();
  if (shown === overlayShown) return;
  overlayShown = shown;
  og.clearRect(0, 0, cw, ch);
  if (!S.loaded) return;
  const ramp = (x, tip) => {
    og.fillStyle = 'rgba(4,5,7,.45)';
    og.beginPath();
    og.moveTo(x, ch);
    og.lineTo(tip, 6);
    og.lineTo(x, 6);
    og.closePath();
    og.fill();
    og.strokeStyle = 'rgba(124,192,255,.9)';
    og.lineWidth = 1.2;
    og.beginPath();
    og.moveTo(x, ch);
    og.lineTo(tip, 6);
    og.stroke();
  };
  if (fi > 1) ramp(s, s + fi);
  if (fo > 1) ramp(e, e - fo);
  if (SNAP.playPos >= 0) {
    og.fillStyle = 'rgba(255,255,255,.9)';
    og.fillRect(SNAP.playPos * cw, 0, 1.5, ch);
  }
}

function metaItem(label, value) {
  const item = document.createElement('span');
  const b = document.createElement('b');
  b.textContent = value;
  item.append(label + ' ', b);
  return item;
}

function renderMeta() {
  const meta = $('#meta');
  if (!S.loaded) {
    meta.textContent = 'Drop a file, use Open, or try the Demo';
    return;
  }
  const total = S.duration * 1000;
  meta.replaceChildren(
    metaItem('Length', fmtMs(total)),
    metaItem('Range', fmtMs((P.sampleEnd - P.sampleStart) * total)),
    metaItem('Pitch', S.hasPitch ? S.pitchHz.toFixed(1) + ' Hz' : '—'),
    metaItem('Fade', Math.round(P.fadeIn) + '/' + Math.round(P.fadeOut)),
    metaItem('Trim', Math.round(S.removedMs) + ' ms'));
  fitInfoLine(meta);
}

function resetRange() {
  setParam('sampleStart', 0);
  setParam('sampleEnd', 1);
  setParam('fadeIn', 0);
  setParam('fadeOut', 0);
  renderRange();
  renderMeta();
}

function stopAudition() {
  if (auditionNote === null) return;
  send('noteOff', { note: auditionNote });
  auditionNote = null;
}

// Only the primary button auditions or moves a marker or fade.
wrap.addEventListener('pointerdown', ev => {
  if (!S.loaded || ev.button !== 0) return;
  const w = wrap.getBoundingClientRect().width;
  const f = waveFrac(ev);
  const ds = Math.abs(f - P.sampleStart) * w;
  const de = Math.abs(f - P.sampleEnd) * w;
  try { wrap.setPointerCapture(ev.pointerId); } catch { /* a pointer that is already gone */ }
  if (ev.clientY - wrap.getBoundingClientRect().top < 20) {
    const dfi = Math.abs(f - (P.sampleStart + fadeFrac('in'))) * w;
    const dfo = Math.abs(f - (P.sampleEnd - fadeFrac('out'))) * w;
    const near = Math.min(dfi, dfo);
    if (near < 9 && near <= Math.min(ds, de) + 4) {
      waveDrag = dfi <= dfo ? 'fadeIn' : 'fadeOut';
      return;
    }
  }
  if (Math.min(ds, de) < 10) {
    waveDrag = ds <= de ? 'start' : 'end';
    return;
  }
  // A second finger must not leave the first one's note sounding.
  stopAudition();
  auditionNote = Math.round(S.midi + P.rootShift);
  send('noteOn', { note: auditionNote, vel: 0.8 });
});

wrap.addEventListener('pointermove', ev => {
  if (!S.loaded) return;
  const f = waveFrac(ev);
  if (!waveDrag) {
    const w = wrap.getBoundingClientRect().width;
    const near = Math.min(Math.abs(f - P.sampleStart), Math.abs(f - P.sampleEnd)) * w < 10;
    wrap.style.cursor = near ? 'ew-resize' : 'crosshair';
    return;
  }
  if (waveDrag === 'start') {
    setParam('sampleStart', clamp(f, 0, P.sampleEnd - 0.01));
  } else if (waveDrag === 'end') {
    setParam('sampleEnd', clamp(f, P.sampleStart + 0.01, 1));
  } else {
    const total = S.duration * 1000;
    const span = (P.sampleEnd - P.sampleStart) * total * 0.95;
    const ms = waveDrag === 'fadeIn' ? (f - P.sampleStart) * total : (P.sampleEnd - f) * total;
    setParam(waveDrag, Math.round(clamp(ms, 0, Math.min(5000, span))));
  }
  renderRange();
  renderMeta();
});

function endWavePress() {
  waveDrag = null;
  stopAudition();
}
wrap.addEventListener('pointerup', endWavePress);
wrap.addEventListener('pointercancel', endWavePress);
wrap.addEventListener('lostpointercapture', endWavePress);
// A focus change (another window raised, a key combination of the desktop) may end the
// press with no pointer event at all; the note must not keep sounding.
window.addEventListener('blur', stopAudition);
wrap.addEventListener('dblclick', resetRange);

$('#openBtn').addEventListener('click', () => send('openFile'));
$('#demoBtn').addEventListener('click', () => send('demo'));
$('#clearBtn').addEventListener('click', () => send('clear'));
$('#rangeReset').addEventListener('click', resetRange);
