// Stand-in until the root-note panel is built: the big note only.
let lastNoteKey = '';
function buildMeter() {}
function renderTune() {
  const text = S.loaded && S.hasPitch ? nameStr(S.midi) : '—';
  if (text === lastNoteKey) return;
  lastNoteKey = text;
  $('#noteBig').textContent = text;
  bump($('#noteBig'));
}
