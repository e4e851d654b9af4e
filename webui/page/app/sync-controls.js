function syncControls() {
  for (const [el, id] of Object.entries(SWITCHES))
    $('#' + el).setAttribute('aria-pressed', on(P[id]) ? 'true' : 'false');
  mark('#modeSeg', v => (v === 'mono') === on(P.mono));
  mark('#glideSeg', v => (v === 'legato') === on(P.legato));
  mark('#nameSeg', v => v === S.naming);
  $('#autoBtn').classList.toggle('on', on(P.autoTune));
  $('#satMatch').classList.toggle('on', on(P.satMatch));
  $('#envBody').classList.toggle('dim', !on(P.adsrOn));
  PANE_SWITCHES.forEach((id, i) => $('#pane' + i).classList.toggle('dim', !on(P[id])));

  const s = -P.rootShift;
  $('#octSndTxt').textContent = s % 12 === 0 ? 'Oct ' + (s > 0 ? '+' : '') + s / 12
                                             : (s > 0 ? '+' : '') + s + ' st';
  $('#miNamesV').textContent = on(P.stdNames) ? 'STD · C4' : 'FL · C5';
  $('#miFoldV').textContent = on(P.foldRoot) ? 'On' : 'Off';
  $('#glideBox').classList.toggle('dim', !on(P.glideOn));
  $('#glideHint').textContent = glideHintText();

  const pill = $('#bpmPill');
  pill.textContent = P.hostBpm > 0 ? Math.round(P.hostBpm * 10) / 10 + ' BPM' : '— BPM';
  pill.title = 'Tempo from the host, used by the note-synced delay';
}
