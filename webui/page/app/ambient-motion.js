// The slow ambient motion: the turn of the glow behind the note and each theme's
// breathing, drifting and glowing. The web view paints in software; each repaint costs
// milliseconds of CPU whatever its size, and the style engine's own animations keep
// the web view's display clock running at the display's rate around each of their
// steps. So every curve here is a table of samples of its shape, each held until the
// next (every second, the heat every 0.64 s, the glow's turn every quarter second),
// and one timer on a quarter-second grid of the page's clock writes each curve's
// current sample: all changes of an instant share one repaint, and nothing runs in
// between. A sample is a custom property of the element whose drawing it moves, which
// the styles read; the web view repaints all that lies inside an element whose custom
// property changes, so a curve that moves a small part of a large element (the heat
// under each panel) writes the number of its sample instead, and the styles hold its
// values.
const AMBIENT_STEP_MS = 250;

// Each curve: the element it is written on (the canvas unless named) and its custom
// property or attribute, the time each sample is held, its samples and how one reads as
// a value. "alternate" runs the samples forward and then back, as an animation that
// alternates does. Without the value, the styles show the curve at rest.
const AMBIENT_CURVES = [
  // One turn in 7 s, 28 steps of 12.9 degrees: so soft a glow still reads as turning.
  { id: 'glowTurn', on: 'noteBig', prop: '--glow-turn', every: 250,
    samples: Array.from({ length: 28 }, (_, i) => i * 360 / 28), css: deg => deg + 'deg' },
  // The nebula's panels breathe in 7 s: their rim light and a glow in the accent. The
  // nebula's curves move the whole page (its panels and the clouds behind them) anyway.
  { id: 'nebBreath', theme: 'nebula', prop: '--neb-halo', every: 1000,
    samples: [[.04, 0, 0], [.042, 4.4, .029], [.046, 16.2, .106], [.05, 24.9, .163],
              [.05, 24.9, .163], [.046, 16.2, .106], [.042, 4.4, .029]],
    css: ([rim, blur, alpha]) => 'inset 0 1px 0 rgba(255,255,255,' + rim + '), 0 8px 24px rgba(0,0,0,.35), 0 0 '
      + blur + 'px rgba(var(--ar),' + alpha + ')' },
  // "Sampler" pulses its glow in 4 s.
  { id: 'nebGlow', theme: 'nebula', prop: '--neb-kind', every: 1000,
    samples: [[6, .35], [11, .625], [16, .9], [11, .625]],
    css: ([blur, alpha]) => '0 0 ' + blur + 'px rgba(var(--ar),' + alpha + ')' },
  // The clouds drift by (40px, -24px) and grow by 1.08 about the middle over 24 s and
  // back, by the edges of their layer: its insets, top right bottom left.
  { id: 'nebDrift', theme: 'nebula', prop: '--neb-drift', every: 1000, alternate: true,
    samples: [[-40, -40, -40, -40], [-40.2, -40.3, -40, -40], [-40.7, -41.1, -40, -40], [-41.6, -42.5, -40.1, -40],
              [-42.9, -44.4, -40.2, -40], [-44.5, -47, -40.3, -39.9], [-46.6, -50.2, -40.4, -39.9],
              [-49.1, -54, -40.6, -39.9], [-51.9, -58.4, -40.7, -39.8], [-55, -63.2, -40.9, -39.8],
              [-58.4, -68.4, -41.1, -39.7], [-61.9, -73.9, -41.4, -39.7], [-65.6, -79.6, -41.6, -39.6],
              [-69.3, -85.3, -41.8, -39.5], [-72.8, -90.8, -42.1, -39.5], [-76.2, -96, -42.3, -39.4],
              [-79.3, -100.8, -42.5, -39.4], [-82.1, -105.2, -42.6, -39.3], [-84.6, -109, -42.8, -39.3],
              [-86.7, -112.2, -42.9, -39.3], [-88.3, -114.8, -43, -39.2], [-89.6, -116.7, -43.1, -39.2],
              [-90.5, -118.1, -43.2, -39.2], [-91, -118.9, -43.2, -39.2]],
    css: edges => edges.map(e => e + 'px').join(' ') },
  // The ember's hot glow under each panel flickers in 3.2 s, through opacities .55,
  // .775, 1, .7 and .625 (themes.css).
  { id: 'heat', theme: 'ember', attr: 'data-heat', every: 640, samples: [0, 1, 2, 3, 4], css: String },
  // The mint's aurora sweeps across in 16 s and back; it covers the page.
  { id: 'aurora', theme: 'mint', prop: '--mint-aurora', every: 1000, alternate: true,
    samples: [0, .8, 3.1, 7.2, 12.9, 20.4, 29.3, 39.3, 50, 60.7, 70.7, 79.6, 87.1, 92.8, 96.9, 99.2],
    css: x => x + '% 0' },
];

// The sample a curve shows at a time of the page's clock (ms).
function ambientSample(curve, ms) {
  const n = curve.samples.length;
  const step = Math.floor(ms / curve.every);
  const i = curve.alternate ? (step % (2 * n) < n ? step % n : 2 * n - 1 - step % (2 * n)) : step % n;
  return curve.samples[i];
}

const ambientShown = new Map();
const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');
let ambientTimer = 0;

function ambientTarget(curve) {
  return document.getElementById(curve.on || 'app');
}

function writeAmbient(curve, value) {
  const target = ambientTarget(curve);
  if (curve.attr) {
    if (value === null) target.removeAttribute(curve.attr);
    else target.setAttribute(curve.attr, value);
  } else if (value === null) target.style.removeProperty(curve.prop);
  else target.style.setProperty(curve.prop, value);
}

// Writes what changed since the last instant. A curve of another theme, or the glow's
// turn while no note shows, is left as it is: nothing shows it.
function stepAmbient(ms) {
  const theme = document.documentElement.getAttribute('data-theme');
  const noteShown = !$('#noteBig').classList.contains('empty');
  for (const curve of AMBIENT_CURVES) {
    if (curve.theme ? curve.theme !== theme : !noteShown) continue;
    const value = curve.css(ambientSample(curve, ms));
    if (ambientShown.get(curve.id) === value) continue;
    ambientShown.set(curve.id, value);
    writeAmbient(curve, value);
  }
}

function tickAmbient() {
  const now = performance.now();
  stepAmbient(now);
  // To the next instant of the grid, wherever this one fired.
  ambientTimer = setTimeout(tickAmbient, AMBIENT_STEP_MS - now % AMBIENT_STEP_MS);
}

// Asked for reduced motion, nothing moves: each curve shows its rest.
function startAmbient() {
  clearTimeout(ambientTimer);
  ambientTimer = 0;
  if (reducedMotion.matches) {
    for (const curve of AMBIENT_CURVES) writeAmbient(curve, null);
    ambientShown.clear();
    return;
  }
  tickAmbient();
}

reducedMotion.addEventListener('change', startAmbient);
// A new theme or a note that shows takes its curve's current sample at once.
for (const [target, attribute] of [[document.documentElement, 'data-theme'], [$('#noteBig'), 'class']]) {
  new MutationObserver(() => {
    if (ambientTimer) stepAmbient(performance.now());
  }).observe(target, { attributeFilter: [attribute] });
}
