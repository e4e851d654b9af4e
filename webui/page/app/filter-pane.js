// The filter pane: the response of the low cut, mid bell and high cut drawn from P with
// the engine's own shapes and activity thresholds, with draggable nodes. The log
// frequency axis and the gain axis are shared with the reverb's cut strip.

const eqX = (f, W) => Math.log(f / 20) / Math.log(1000) * W;
const eqF = (x, W) => 20 * Math.pow(1000, clamp(x / W, 0, 1));
const eqY = (g, H) => H / 2 - g / 12 * (H / 2 - 8);
const eqG = (y, H) => clamp((H / 2 - y) / (H / 2 - 8) * 12, -12, 12);

// One decimal, halves upward, and never "-0.0".
const fix1 = v => (Math.round(v * 10) / 10 || 0).toFixed(1);

function fmtHz(f) {
  if (f >= 10000) return Math.round(f / 1000) + ' kHz';
  if (f >= 1000) return fix1(f / 1000) + ' kHz';
  return Math.round(f) + ' Hz';
}

const fmtDb = g => (g > 0 ? '+' : '') + fix1(g) + ' dB';

// kind: 0 low cut, 2 bell, 4 high cut. f, g, s, w: the parameters of the band's
// frequency, gain, slope and width (null where it has none).
const EQ = [
  { id: 'hp', name: 'Low cut', color: '#8ea0b8', f: 'fltHp', g: null, s: 'fltHpS', w: null,
    kind: 0, min: 20, max: 2000, reset: 20 },
  { id: 'mid', name: 'Mid', color: '#4cc2ff', f: 'fltMF', g: 'fltMG', s: null, w: 'fltMQ',
    kind: 2, min: 150, max: 8000, reset: 1000 },
  { id: 'lp', name: 'High cut', color: '#c58bff', f: 'fltLp', g: null, s: 'fltLpS', w: null,
    kind: 4, min: 1000, max: 20000, reset: 20000 },
];
const SLOPE_DB = [6, 12, 24];
const SLOPE_ORDER = [1, 2, 4];
const EQ_NEAR = 22; // design pixels from a node that still take it
const EQ_WHEEL_MS = 90;

let eqSel = 1;
let eqDragBand = -1;
let eqWheelAt = -Infinity;

const slopeIndex = v => clamp(Math.round(Number(v)) || 0, 0, 2);

// The response of one band at f, in dB: the RBJ peaking filter at 48 kHz for the bell,
// a Butterworth magnitude of order 1, 2 or 4 for the cuts.
function bandDb(band, f) {
  if (band.kind === 2) {
    const w = 2 * Math.PI * f / 48000;
    const w0 = 2 * Math.PI * P.fltMF / 48000;
    const A = Math.pow(10, P.fltMG / 40);
    const alpha = Math.sin(w0) / (2 * Math.max(0.2, P.fltMQ));
    const c = -2 * Math.cos(w0);
    const mag2 = (b0, b1, b2) => {
      const re = b0 + b1 * Math.cos(w) + b2 * Math.cos(2 * w);
      const im = b1 * Math.sin(w) + b2 * Math.sin(2 * w);
      return re * re + im * im;
    };
    return 10 * Math.log10(mag2(1 + alpha * A, c, 1 - alpha * A) / mag2(1 + alpha / A, c, 1 - alpha / A));
  }
  const n = SLOPE_ORDER[slopeIndex(P[band.s])];
  const fc = P[band.f];
  const x = band.kind === 0 ? fc / f : f / fc;
  return -10 * Math.log10(1 + Math.pow(x, 2 * n));
}

// The engine's thresholds: below them it skips the band. The engine compares in single
// precision, and the state carries its values widened from it, so a gain of 0.05 dB
// arrives a little above 0.05.
const EQ_MIN_GAIN = Math.fround(0.05);

function bandActive(band) {
  if (band.kind === 2) return Math.abs(P.fltMG) > EQ_MIN_GAIN;
  if (band.kind === 0) return P.fltHp > 22;
  return P.fltLp < 19000;
}

function eqSize() {
  const well = $('#eqWrap');
  return { W: well.clientWidth || 190, H: well.clientHeight || 96 };
}

function eqNodeY(band, H) {
  return band.kind === 2 ? eqY(P.fltMG, H) : H / 2;
}

function eqReadout() {
  const band = EQ[eqSel];
  let text = '<b>' + band.name + '</b> · ' + fmtHz(P[band.f]);
  if (band.kind === 2) text += ' · ' + fmtDb(P.fltMG) + ' · Q ' + fix1(P.fltMQ);
  else text += ' · ' + SLOPE_DB[slopeIndex(P[band.s])] + ' dB/oct';
  return text;
}

function drawFlt() {
  const { W, H } = eqSize();
  const svg = $('#eqSvg');
  svg.setAttribute('viewBox', '0 0 ' + W + ' ' + H);
  const fs = [];
  for (let i = 0; i <= 90; i++) fs.push(eqF(i / 90 * W, W));
  const xs = fs.map(f => eqX(f, W).toFixed(1));
  const yOf = db => eqY(clamp(db, -14, 14), H).toFixed(1);

  let out = '';
  for (const g of [-12, -6, 6, 12]) out += '<line class="gl" x1="0" x2="' + W + '" y1="' + eqY(g, H) + '" y2="' + eqY(g, H) + '"/>';
  for (const [f, label] of [[100, '100'], [1000, '1k'], [10000, '10k']]) {
    const x = eqX(f, W).toFixed(1);
    out += '<line class="gl" x1="' + x + '" x2="' + x + '" y1="0" y2="' + H + '"/>'
         + '<text class="gt" x="' + (Number(x) + 2).toFixed(1) + '" y="' + (H - 3) + '">' + label + '</text>';
  }
  out += '<line class="gl gz" x1="0" x2="' + W + '" y1="' + eqY(0, H) + '" y2="' + eqY(0, H) + '"/>'
       + '<text class="gt" x="3" y="' + (eqY(12, H) - 1) + '">+12</text>'
       + '<text class="gt" x="3" y="' + (eqY(-12, H) + 8) + '">\u221212</text>';

  const total = fs.map(() => 0);
  for (const band of EQ) {
    if (!bandActive(band)) continue;
    const pts = fs.map((f, i) => {
      const db = clamp(bandDb(band, f), -24, 24);
      total[i] += db;
      return xs[i] + ',' + yOf(db);
    });
    out += '<polyline class="band" stroke="' + band.color + '" points="' + pts.join(' ') + '"/>';
  }
  const zero = eqY(0, H).toFixed(1);
  out += '<g style="opacity:' + (on(P.fltOn) ? 1 : 0.4) + '"><path class="tot" d="M' + xs[0] + ',' + zero
       + total.map((db, i) => 'L' + xs[i] + ',' + yOf(db)).join('') + 'L' + xs[90] + ',' + zero + 'Z"/></g>';

  EQ.forEach((band, i) => {
    out += '<circle class="nd' + (i === eqSel ? ' sel' : '') + '" cx="' + eqX(P[band.f], W).toFixed(1)
         + '" cy="' + eqNodeY(band, H).toFixed(1) + '" r="' + (i === eqSel ? 6 : 5) + '" fill="' + band.color + '"/>';
  });
  svg.innerHTML = out;

  for (const key of $('#eqKey').children) key.classList.toggle('on', Number(key.dataset.b) === eqSel);
  $('#eqRead').innerHTML = eqReadout();
}

// The pointer in the graph's design pixels.
function eqPoint(e) {
  const well = $('#eqWrap');
  const r = well.getBoundingClientRect();
  const z = r.width / (well.clientWidth || 1) || 1;
  return { x: (e.clientX - r.left) / z - well.clientLeft, y: (e.clientY - r.top) / z - well.clientTop };
}

function eqNearest(p) {
  const { W, H } = eqSize();
  let best = -1;
  let bestD = EQ_NEAR;
  EQ.forEach((band, i) => {
    const d = Math.hypot(p.x - eqX(P[band.f], W), p.y - eqNodeY(band, H));
    if (d < bestD) { best = i; bestD = d; }
  });
  return best;
}

// Shaping a band is meant to be heard, so it switches the filter on.
function eqEnsureOn() {
  if (!on(P.fltOn)) {
    setParam('fltOn', 1);
    syncControls();
  }
}

{
  const well = $('#eqWrap');
  const keys = $('#eqKey');
  EQ.forEach((band, i) => {
    const b = document.createElement('button');
    b.dataset.b = String(i);
    b.title = band.name;
    b.innerHTML = '<i style="background:' + band.color + '"></i>' + band.name;
    keys.appendChild(b);
  });
  keys.addEventListener('click', e => {
    const b = e.target.closest('button');
    if (!b) return;
    eqSel = Number(b.dataset.b);
    drawFlt();
  });

  well.addEventListener('pointerdown', e => {
    const band = eqNearest(eqPoint(e));
    if (band < 0) return;
    eqSel = band;
    eqDragBand = band;
    eqDragging = true;
    well.setPointerCapture(e.pointerId);
    e.preventDefault();
    drawFlt();
  });
  well.addEventListener('pointermove', e => {
    if (eqDragBand < 0) return;
    const band = EQ[eqDragBand];
    const p = eqPoint(e);
    const { W, H } = eqSize();
    setParam(band.f, Math.round(clamp(eqF(p.x, W), band.min, band.max)));
    if (band.g) setParam(band.g, Math.round(eqG(p.y, H) * 10) / 10);
    eqEnsureOn();
    drawFlt();
  });
  const release = () => {
    eqDragBand = -1;
    eqDragging = false;
  };
  well.addEventListener('pointerup', release);
  well.addEventListener('pointercancel', release);

  well.addEventListener('dblclick', () => {
    const band = EQ[eqSel];
    setParam(band.f, band.reset);
    if (band.kind === 2) {
      setParam(band.g, 0);
      setParam(band.w, 0.9);
    } else {
      setParam(band.s, 1);
    }
    drawFlt();
  });

  well.addEventListener('wheel', e => {
    e.preventDefault();
    const near = eqNearest(eqPoint(e));
    if (near >= 0) eqSel = near;
    const now = performance.now();
    if (now - eqWheelAt < EQ_WHEEL_MS) return;
    eqWheelAt = now;
    const band = EQ[eqSel];
    const up = e.deltaY < 0;
    if (band.kind === 2) setParam(band.w, clamp(Math.round((P.fltMQ + (up ? 0.25 : -0.25)) * 100) / 100, 0.3, 4));
    else setParam(band.s, clamp(slopeIndex(P[band.s]) + (up ? 1 : -1), 0, 2));
    eqEnsureOn();
    drawFlt();
  }, { passive: false });
}
