// Octave naming: FL Studio calls MIDI note 60 "C5", the standard naming "C4".
// "stdNames" is kept in the plug-in's state for the page alone.
const NAMES = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];
const BLACK = [1, 3, 6, 8, 10];

function noteParts(m) {
  const r = Math.round(m);
  return { name: NAMES[((r % 12) + 12) % 12], oct: Math.floor(r / 12) - (S.naming === 'std' ? 1 : 0) };
}

function nameStr(m) {
  const p = noteParts(m);
  return p.name + p.oct;
}

function setNaming(v) {
  setParam('stdNames', v === 'std' ? 1 : 0);
  S.naming = v;
  lastNoteKey = '';
  renderTune();
  setOct(S.oct);
}
