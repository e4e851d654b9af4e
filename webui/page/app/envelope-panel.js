// The envelope graph: a 260 x 80 box whose segment widths grow on a log scale with
// their times, so that short and long envelopes both stay readable. The curves follow
// the engine's law, level = position ^ (4 ^ curve).
const LOG61 = Math.log10(61);
const yOf = l => 77 - 74 * l;

// The geometry of the last drawing, read by the handles and the play dot.
const G = { W: 260, H: 80, p: 2, top: 3, bottom: 77, x1: 0, x2: 0, x3: 0, x4: 0, k: 0, ys: 77, yOf, drawn: false };

const sg = t => 10 + 60 * Math.min(1, Math.log10(1 + 10 * t) / LOG61);
const sgA = t => 60 * Math.min(1, Math.log10(1 + 10 * t) / LOG61);
const invSeg = s => (s <= 10 ? 0 : (Math.pow(61, (s - 10) / 60) - 1) / 10);
const invSegA = s => (s <= 0 ? 0 : (Math.pow(61, s / 60) - 1) / 10);
const ex = c => Math.pow(4, c);
// The curve whose segment passes its midpoint at the fraction f: 0.5 ^ (4 ^ c) = f.
const invCurve = f => clamp(Math.log(Math.log(f) / Math.log(0.5)) / Math.log(4), -1, 1);

const envSvg = $('#env');
const handleLayer = $('#handles');
const envDot = $('#envDot');
const handleEls = {};
for (const h of handleLayer.querySelectorAll('.handle')) handleEls[h.dataset.h] = h;

function place(el, x, y) {
  el.style.left = x / 260 * 100 + '%';
  el.style.top = y / 80 * 100 + '%';
}

function drawEnv() {
  const a = sgA(P.attack);
  const d = sg(P.decay);
  const s = 46;
  const r = sg(P.release);
  const k = 256 / (a + d + s + r);
  const x1 = 2 + a * k;
  const x2 = x1 + d * k;
  const x3 = x2 + s * k;
  const x4 = x3 + r * k;
  const sus = P.sustain;
  const ys = yOf(sus);
  Object.assign(G, { x1, x2, x3, x4, k, ys, drawn: true });

  const eA = ex(P.curveA);
  const eD = ex(P.curveD);
  const eR = ex(P.curveR);
  const pt = (x, y) => x.toFixed(2) + ',' + y.toFixed(2);
  const pts = [pt(2, 77)];
  for (let i = 0; i <= 28; i++) pts.push(pt(2 + (x1 - 2) * i / 28, yOf(Math.pow(i / 28, eA))));
  for (let i = 0; i <= 28; i++) pts.push(pt(x1 + (x2 - x1) * i / 28, yOf(sus + (1 - sus) * Math.pow(1 - i / 28, eD))));
  pts.push(pt(x3, ys));
  for (let i = 0; i <= 28; i++) pts.push(pt(x3 + (x4 - x3) * i / 28, yOf(sus * Math.pow(1 - i / 28, eR))));
  const line = 'M' + pts.join(' L');
  envSvg.querySelector('.stroke').setAttribute('d', line);
  envSvg.querySelector('.fill').setAttribute('d', line + ' L' + pt(x4, 77) + ' L' + pt(2, 77) + ' Z');

  place(handleEls.A, x1, 3);
  place(handleEls.D, x2, ys);
  place(handleEls.R, x4, 77);
  place(handleEls.cA, (2 + x1) / 2, yOf(Math.pow(0.5, eA)));
  place(handleEls.cD, (x1 + x2) / 2, yOf(sus + (1 - sus) * Math.pow(0.5, eD)));
  place(handleEls.cR, (x3 + x4) / 2, yOf(sus * Math.pow(0.5, eR)));
}

function envXY(ev) {
  const r = handleLayer.getBoundingClientRect();
  return { x: (ev.clientX - r.left) / r.width * 260, y: (ev.clientY - r.top) / r.height * 80 };
}

function moveHandle(h, ev) {
  const { x, y } = envXY(ev);
  const lvl = clamp((77 - y) / 74, 0, 1);
  const sus = P.sustain;
  if (h === 'A') {
    setParam('attack', clamp(invSegA((x - 2) / G.k), 0.001, 2));
  } else if (h === 'D') {
    setParam('decay', clamp(invSeg((x - G.x1) / G.k), 0.005, 4));
    setParam('sustain', lvl);
  } else if (h === 'R') {
    setParam('release', clamp(invSeg((x - G.x3) / G.k), 0.005, 6));
  } else if (h === 'cA') {
    setParam('curveA', invCurve(clamp(lvl, 0.01, 0.99)));
  } else if (h === 'cD') {
    // A decay or release curve needs height to bend in.
    if (1 - sus > 0.02) setParam('curveD', invCurve(clamp((lvl - sus) / (1 - sus), 0.01, 0.99)));
  } else if (h === 'cR') {
    if (sus > 0.02) setParam('curveR', invCurve(clamp(lvl / sus, 0.01, 0.99)));
  }
  activePreset = null;
  markPreset();
  drawEnv();
  syncKnobs(true);
}

// What a double-click on each handle gives back: its share of the Pluck preset.
const HANDLE_DEFAULTS = {
  A: { attack: 0.002 }, D: { decay: 0.35, sustain: 0 }, R: { release: 0.22 },
  cA: { curveA: 0 }, cD: { curveD: 0 }, cR: { curveR: 0 },
};

for (const [name, el] of Object.entries(handleEls)) {
  el.addEventListener('pointerdown', ev => {
    ev.preventDefault();
    try { el.setPointerCapture(ev.pointerId); } catch { /* a pointer that is already gone */ }
    el.classList.add('drag');
    handleDrag = name;
    if (!on(P.adsrOn)) {
      setParam('adsrOn', 1);
      syncControls();
    }
  });
  el.addEventListener('pointermove', ev => {
    if (handleDrag === name && el.classList.contains('drag')) moveHandle(name, ev);
  });
  const end = () => {
    if (!el.classList.contains('drag')) return;
    el.classList.remove('drag');
    handleDrag = null;
  };
  el.addEventListener('pointerup', end);
  el.addEventListener('pointercancel', end);
  el.addEventListener('lostpointercapture', end);
  el.addEventListener('dblclick', () => {
    for (const [id, v] of Object.entries(HANDLE_DEFAULTS[name])) setParam(id, v);
    drawEnv();
    syncKnobs(true);
  });
}

// The dot follows the newest sounding voice along the drawing.
function updateDot() {
  if (!on(P.adsrOn) || SNAP.stage < 0 || !G.drawn) {
    envDot.classList.remove('on');
    return;
  }
  const f = SNAP.frac;
  const lv = SNAP.level;
  if (SNAP.stage === 0) place(envDot, 2 + (G.x1 - 2) * f, yOf(lv));
  else if (SNAP.stage === 1) place(envDot, G.x1 + (G.x2 - G.x1) * f, yOf(lv));
  else if (SNAP.stage === 2) place(envDot, G.x2 + (G.x3 - G.x2) * Math.min(1, f), G.ys);
  else place(envDot, G.x3 + (G.x4 - G.x3) * f, yOf(lv));
  envDot.classList.add('on');
}

$('#savePreset').addEventListener('click', () => openSave('env'));
