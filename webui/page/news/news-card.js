const B = (window.__JUCE__ && window.__JUCE__.backend) || null;
const $ = sel => document.querySelector(sel);

function send(id, payload) {
  if (B) B.emitEvent(id, payload === undefined ? {} : payload);
}

const box = $('#news');
const card = $('#newsCard');
let item = null;

function openCard(open) {
  card.hidden = !open;
}

// The dot's pulse: every 2.2 s a ring grows from the dot to 2.8 times its size while it
// fades from .55 to nothing, easing out. The web view paints in software and each
// repaint costs milliseconds of CPU whatever its size, so the ring is drawn at the
// quarter seconds of the page's clock, the instants at which the page's own ambient
// motion repaints, and not on every display frame; it runs only while the dot shows.
const PULSE_MS = 2200;
const PULSE_STEP_MS = 250;
const dot = $('#newsDot');
const stillDot = window.matchMedia('(prefers-reduced-motion: reduce)');
let pulseTimer = 0;
let pulseShown = '';

// The ease-out curve cubic-bezier(0, 0, .58, 1) at the time fraction t.
function easeOut(t) {
  const at = (u, p1, p2) => 3 * (1 - u) * (1 - u) * u * p1 + 3 * (1 - u) * u * u * p2 + u * u * u;
  let lo = 0;
  let hi = 1;
  for (let i = 0; i < 24; i++) {
    const mid = (lo + hi) / 2;
    if (at(mid, 0, 0.58) < t) lo = mid;
    else hi = mid;
  }
  return at((lo + hi) / 2, 0, 1);
}

function stepPulse() {
  const now = performance.now();
  const p = easeOut(now % PULSE_MS / PULSE_MS);
  const scale = (1 + 1.8 * p).toFixed(3);
  if (scale !== pulseShown) {
    pulseShown = scale;
    dot.style.setProperty('--pulse-scale', scale);
    dot.style.setProperty('--pulse-alpha', (0.55 * (1 - p)).toFixed(3));
  }
  pulseTimer = setTimeout(stepPulse, PULSE_STEP_MS - now % PULSE_STEP_MS);
}

// Asked for reduced motion, the ring rests on the dot.
function runPulse() {
  clearTimeout(pulseTimer);
  pulseTimer = 0;
  pulseShown = '';
  dot.style.removeProperty('--pulse-scale');
  dot.style.removeProperty('--pulse-alpha');
  if (!box.hidden && !stillDot.matches) stepPulse();
}
stillDot.addEventListener('change', runPulse);
new MutationObserver(runPulse).observe(box, { attributeFilter: ['hidden'] });

// Without the bridge no item can arrive and the dot stays hidden.
if (B) B.addEventListener('news', payload => {
  item = payload && typeof payload === 'object' && payload.id ? payload : null;
  box.hidden = item === null;
  openCard(false);
  if (!item) return;
  // Plain text only: nothing the news server sends is read as markup.
  $('#newsTag').textContent = item.tag || 'NEWS';
  $('#newsTitle').textContent = item.title || '';
  $('#newsBody').textContent = item.body || '';
  $('#newsLink').hidden = !item.url;
});

$('#newsDot').addEventListener('click', () => openCard(card.hidden));
box.addEventListener('pointerenter', () => openCard(true));
box.addEventListener('pointerleave', () => openCard(false));

// The native side opens the current item's address; the page never sees it opened.
$('#newsLink').addEventListener('click', () => send('newsOpen'));

// Gone at once: the native side records the dismissal and has no item afterwards.
$('#newsX').addEventListener('click', () => {
  if (item) send('newsDismiss', { id: item.id });
  item = null;
  box.hidden = true;
});
