// The on-screen piano: three octaves and the top C from the octave offset S.oct. Notes
// from the pointer and the computer keys share one set of pressed keys.
const piano = $('#piano');
const down = new Set();
// The note the pointer holds on the piano, or null.
let pNote = null;

const isBlack = m => BLACK.includes(((m % 12) + 12) % 12);

function buildPiano() {
  const lo = 48 + 12 * S.oct;
  const ww = 100 / 22;
  const keys = [];
  let wi = -1;
  for (let m = lo; m <= lo + 36; m++) {
    const key = document.createElement('div');
    key.dataset.note = m;
    if (isBlack(m)) {
      key.className = 'bk';
      key.style.left = (wi + 1) * ww - 0.31 * ww + '%';
      key.style.width = 0.62 * ww + '%';
    } else {
      wi++;
      key.className = 'wk';
      key.style.width = ww + '%';
      if (m % 12 === 0) {
        const label = document.createElement('span');
        label.className = 'klbl';
        label.textContent = nameStr(m);
        key.appendChild(label);
      }
    }
    keys.push(key);
  }
  // White keys first, so that the black ones lie above them.
  piano.replaceChildren(...keys.filter(k => k.className === 'wk'), ...keys.filter(k => k.className === 'bk'));
  paintKeys();
}

function setOct(o) {
  S.oct = clamp(o, -3, 3);
  buildPiano();
  $('#octTxt').textContent = nameStr(60 + 12 * S.oct);
}

function paintKeys() {
  const root = S.loaded ? Math.round(S.midi + P.rootShift) : null;
  for (const key of piano.children) {
    const n = Number(key.dataset.note);
    key.classList.toggle('down', down.has(n));
    const dot = key.querySelector('.root-dot');
    if (n === root && !dot) {
      const d = document.createElement('i');
      d.className = 'root-dot';
      key.appendChild(d);
    } else if (n !== root && dot) {
      dot.remove();
    }
  }
}

function flash(n) {
  const key = piano.querySelector('[data-note="' + n + '"]');
  if (!key) return;
  key.classList.remove('hit');
  void key.offsetWidth;
  key.classList.add('hit');
}

function press(n, vel) {
  down.add(n);
  paintKeys();
  flash(n);
  send('noteOn', { note: n, vel });
}

function release(n) {
  down.delete(n);
  paintKeys();
  send('noteOff', { note: n });
}

function keyAt(x, y) {
  const el = document.elementFromPoint(x, y);
  const key = el && el.closest('.wk, .bk');
  return key && piano.contains(key) ? key : null;
}

// Soft near the top of a key, loud at its front edge.
function velocityAt(key, y) {
  const r = key.getBoundingClientRect();
  return clamp((y - r.top) / r.height, 0.3, 1);
}

piano.addEventListener('pointerdown', ev => {
  if (ev.button !== 0) return; // only the primary button plays
  const key = ev.target.closest('.wk, .bk');
  if (!key || !piano.contains(key)) return;
  ev.preventDefault();
  try { piano.setPointerCapture(ev.pointerId); } catch { /* a pointer that is already gone */ }
  // A second finger must not leave the first one's note hanging.
  if (pNote !== null) release(pNote);
  pNote = Number(key.dataset.note);
  press(pNote, velocityAt(key, ev.clientY));
});

piano.addEventListener('pointermove', ev => {
  if (pNote === null) return;
  const key = keyAt(ev.clientX, ev.clientY);
  if (!key) return;
  const n = Number(key.dataset.note);
  if (n === pNote) return;
  const old = pNote;
  pNote = n;
  press(n, velocityAt(key, ev.clientY));
  release(old);
});

function endPianoPress() {
  if (pNote === null) return;
  release(pNote);
  pNote = null;
}
piano.addEventListener('pointerup', endPianoPress);
piano.addEventListener('pointercancel', endPianoPress);

$('#octDown').addEventListener('click', () => setOct(S.oct - 1));
$('#octUp').addEventListener('click', () => setOct(S.oct + 1));
