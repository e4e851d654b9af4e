// The computer keyboard as a piano: physical key positions, so the same keys play on
// every layout (the letters are a US layout's).
const KEYMAP = {
  KeyA: 0, KeyW: 1, KeyS: 2, KeyE: 3, KeyD: 4, KeyF: 5, KeyT: 6, KeyG: 7, KeyY: 8,
  KeyH: 9, KeyU: 10, KeyJ: 11, KeyK: 12, KeyO: 13, KeyL: 14, KeyP: 15, Semicolon: 16,
};
// Held key code -> the note it started, which its release stops whatever the octave is by then.
const kHeld = new Map();

function typingTarget(target) {
  return target instanceof Element && target.closest('input, select, textarea') !== null;
}

window.addEventListener('keydown', ev => {
  if (typingTarget(ev.target) || ev.metaKey || ev.ctrlKey || ev.altKey) return;
  if (ev.code === 'KeyZ') { setOct(S.oct - 1); return; }
  if (ev.code === 'KeyX') { setOct(S.oct + 1); return; }
  if (!ownKey(KEYMAP, ev.code)) return;
  ev.preventDefault();
  if (ev.repeat || kHeld.has(ev.code)) return;
  const n = 60 + 12 * S.oct + KEYMAP[ev.code];
  kHeld.set(ev.code, n);
  press(n, 0.8);
});

window.addEventListener('keyup', ev => {
  if (!kHeld.has(ev.code)) return;
  const n = kHeld.get(ev.code);
  kHeld.delete(ev.code);
  release(n);
});

// Key releases that happen elsewhere never arrive, so losing the focus ends every note.
window.addEventListener('blur', () => {
  const held = [...kHeld.values()];
  kHeld.clear();
  for (const n of held) release(n);
});
