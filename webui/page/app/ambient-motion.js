// The slow ambient motion: the turn of the glow behind the note and each theme's
// breathing, drifting and glowing. The web view paints in software; each repaint costs
// milliseconds of CPU whatever its size, and the style engine's own animations keep
// the web view's display clock running at the display's rate around each of their
// steps. So every curve here is a table of samples of its shape, each held until the
// next (every second, the heat every 0.64 s, the glow's turn every quarter second),
// and one timer on a quarter-second grid of the page's clock writes each curve's
// current sample: all changes of an instant share one repaint, and nothing runs in
// between.
//
// The glow's turn is a custom property of the note, whose drawing it moves. A theme's
// curve moves parts of the whole canvas, and a custom property written on the canvas
// would be inherited by every element of the page, each of whose styles is then worked
// out again at every sample. So a theme's curve writes the number of its sample as an
// attribute of the canvas instead, and one rule per sample, made from the table at
// start-up, gives the parts it moves their values: only those parts are styled again.
const AMBIENT_STEP_MS = 250;

// The nebula's breath: per sample its panels' rim light (an inset white line's alpha) and
// the halo in the accent around them, blur and alpha. The halo is drawn into the panels'
// shadow pictures (panel-shadows.js), one for each sample, under their drop shadow.
const NEBULA_BREATH = [[.04, 0, 0], [.042, 4.4, .029], [.046, 16.2, .106], [.05, 24.9, .163],
                       [.05, 24.9, .163], [.046, 16.2, .106], [.042, 4.4, .029]];

// Each curve: the custom property of the element it moves and how a sample reads as its
// value (the glow's turn), or the canvas's attribute and the rules of a sample: for each
// part below the canvas that it moves (after the canvas's own selector: " .panel" for
// its panels, "::before" for its own layer), how the sample and its number read as the
// part's declarations; then the time each sample is held and the samples. "alternate"
// runs the samples forward and then back, as an animation that alternates does. Without
// the property or the attribute, the styles show the curve at rest.
const AMBIENT_CURVES = [
  // One turn in 7 s, 28 steps of 12.9 degrees: so soft a glow still reads as turning.
  { id: 'glowTurn', on: 'noteBig', prop: '--glow-turn', every: 250,
    samples: Array.from({ length: 28 }, (_, i) => i * 360 / 28), css: deg => deg + 'deg' },
  // The nebula's panels breathe in 7 s: their rim light, and the halo that their shadow
  // picture of the sample holds.
  { id: 'nebBreath', theme: 'nebula', attr: 'data-neb-breath', every: 1000, samples: NEBULA_BREATH,
    rules: { ' .panel': ([rim]) => 'box-shadow: inset 0 1px 0 rgba(255,255,255,' + rim + ')',
             ' .panel::before': (_, i) => 'background-image: var(--panel-breath-' + i + ', var(--panel-drop-picture))' } },
  // "Sampler" pulses its glow in 4 s.
  { id: 'nebGlow', theme: 'nebula', attr: 'data-neb-glow', every: 1000,
    samples: [[6, .35], [11, .625], [16, .9], [11, .625]],
    rules: { ' .b-kind': ([blur, alpha]) => 'text-shadow: 0 0 ' + blur + 'px rgba(var(--ar),' + alpha + ')' } },
  // The clouds drift by (40px, -24px) and grow by 1.08 about the middle over 24 s and
  // back, by the edges of their layer: its insets, top right bottom left.
  { id: 'nebDrift', theme: 'nebula', attr: 'data-neb-drift', every: 1000, alternate: true,
    samples: [[-40, -40, -40, -40], [-40.2, -40.3, -40, -40], [-40.7, -41.1, -40, -40], [-41.6, -42.5, -40.1, -40],
              [-42.9, -44.4, -40.2, -40], [-44.5, -47, -40.3, -39.9], [-46.6, -50.2, -40.4, -39.9],
              [-49.1, -54, -40.6, -39.9], [-51.9, -58.4, -40.7, -39.8], [-55, -63.2, -40.9, -39.8],
              [-58.4, -68.4, -41.1, -39.7], [-61.9, -73.9, -41.4, -39.7], [-65.6, -79.6, -41.6, -39.6],
              [-69.3, -85.3, -41.8, -39.5], [-72.8, -90.8, -42.1, -39.5], [-76.2, -96, -42.3, -39.4],
              [-79.3, -100.8, -42.5, -39.4], [-82.1, -105.2, -42.6, -39.3], [-84.6, -109, -42.8, -39.3],
              [-86.7, -112.2, -42.9, -39.3], [-88.3, -114.8, -43, -39.2], [-89.6, -116.7, -43.1, -39.2],
              [-90.5, -118.1, -43.2, -39.2], [-91, -118.9, -43.2, -39.2]],
    rules: { '::before': edges => 'inset: ' + edges.map(e => e + 'px').join(' ') } },
  // The ember's hot glow under each panel flickers in 3.2 s: .55 at the ends, 1 at 40 %
  // and .7 at 60 %.
  { id: 'heat', theme: 'ember', attr: 'data-heat', every: 640, samples: [.55, .775, 1, .7, .625],
    rules: { ' .panel::after': opacity => 'opacity: ' + opacity } },
  // The mint's aurora sweeps across in 16 s and back; it covers the page.
  { id: 'aurora', theme: 'mint', attr: 'data-aurora', every: 1000, alternate: true,
    samples: [0, .8, 3.1, 7.2, 12.9, 20.4, 29.3, 39.3, 50, 60.7, 70.7, 79.6, 87.1, 92.8, 96.9, 99.2],
    rules: { '::before': x => 'background-position: ' + x + '% 0' } },
];

// The rules of the theme curves' samples, one per sample: written once, so the style
// engine reads them with the rest of the sheet and never again.
function ambientRules() {
  return AMBIENT_CURVES.filter(curve => curve.attr).flatMap(curve => curve.samples.flatMap((sample, i) =>
    Object.entries(curve.rules).map(([part, declarations]) => '[data-theme="' + curve.theme + '"] .app['
      + curve.attr + '="' + i + '"]' + part + ' { ' + declarations(sample, i) + '; }'))).join('\n');
}

// The number of the sample a curve shows at a time of the page's clock (ms).
function ambientIndex(curve, ms) {
  const n = curve.samples.length;
  const step = Math.floor(ms / curve.every);
  return curve.alternate ? (step % (2 * n) < n ? step % n : 2 * n - 1 - step % (2 * n)) : step % n;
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
    const i = ambientIndex(curve, ms);
    const value = curve.attr ? String(i) : curve.css(curve.samples[i]);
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

const ambientSheet = document.createElement('style');
ambientSheet.id = 'ambientRules';
ambientSheet.textContent = ambientRules();
document.head.appendChild(ambientSheet);
reducedMotion.addEventListener('change', startAmbient);
// A new theme or a note that shows takes its curve's current sample at once.
for (const [target, attribute] of [[document.documentElement, 'data-theme'], [$('#noteBig'), 'class']]) {
  new MutationObserver(() => {
    if (ambientTimer) stepAmbient(performance.now());
  }).observe(target, { attributeFilter: [attribute] });
}
