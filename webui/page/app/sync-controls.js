// Makes every switch, segment, tile and text agree with P and S. The drawings that
// cost something (filter graph, delay strip scroll) move only when their input did.
let lastDlyPage = -1;
let lastEqKey = '';

function octaveShiftText(rootShift) {
  const s = -rootShift;
  const sign = s > 0 ? '+' : '';
  return s % 12 === 0 ? 'Oct ' + sign + s / 12 : sign + s + ' st';
}

function syncControls() {
  for (const [el, id] of Object.entries(SWITCHES))
    $('#' + el).setAttribute('aria-pressed', on(P[id]) ? 'true' : 'false');
  mark('#modeSeg', v => (v === 'mono') === on(P.mono));
  mark('#glideSeg', v => (v === 'legato') === on(P.legato));

  const sync = on(P.dlySync);
  const di = divInfo(Math.round(P.dlyDiv));
  mark('#dlyTiles', v => (v === 'ms' ? !sync : sync && Number(v) === di.tile));
  mark('#dlyMod', v => sync && ((v === 'trip' && di.m === 1) || (v === 'dot' && di.m === 2)));

  // The engine's room size is single precision: its 0.32 arrives as 0.31999999...
  const room = P.revRoom < Math.fround(0.32) ? 0 : P.revRoom < Math.fround(0.72) ? 1 : 2;
  mark('#revSize', v => Number(v) === room);

  mark('#nameSeg', v => v === S.naming);
  knobs.dlyMs.el.hidden = sync;
  $('#autoBtn').classList.toggle('on', on(P.autoTune));
  $('#satMatch').classList.toggle('on', on(P.satMatch));

  $('#envBody').classList.toggle('dim', !on(P.adsrOn));
  FX.forEach((fx, i) => $('#pane' + i).classList.toggle('dim', !on(P[fx.on])));

  const m = clamp(Math.round(P.satMode) || 0, 0, SAT.length - 1);
  mark('#satMode', v => Number(v) === m);
  $('#satName').textContent = SAT[m].name;
  $('#satTxt').textContent = SAT[m].desc;

  renderFxList();

  // The chosen delay tile is brought into view once, so the user may scroll away. After
  // the list, which shows the delay pane when it is chosen: a hidden strip has no width,
  // and a page change it missed is caught up when the pane comes back.
  const strip = $('#dlyTiles');
  const sel = sync ? di.tile : 5;
  const page = sel >= 3 ? 1 : 0;
  if (sel >= 0 && page !== lastDlyPage && strip.clientWidth > 0) {
    lastDlyPage = page;
    strip.scrollTo({ left: page * strip.clientWidth });
  }

  const eqKey = EQ.map(b => [b.f, b.g, b.s, b.w].map(k => (k ? P[k] : '')).join(',')).join('|') + '|' + P.fltOn;
  if (eqKey !== lastEqKey) {
    lastEqKey = eqKey;
    drawFlt();
  }
  drawRev();

  knobs.dlySpread.el.classList.toggle('dim', !on(P.dlyPing));
  $('#octSndTxt').textContent = octaveShiftText(P.rootShift);
  $('#miNamesV').textContent = on(P.stdNames) ? 'STD · C4' : 'FL · C5';
  $('#miFoldV').textContent = on(P.foldRoot) ? 'On' : 'Off';
  $('#glideBox').classList.toggle('dim', !on(P.glideOn));
  $('#glideHint').textContent = glideHintText();

  const pill = $('#bpmPill');
  pill.textContent = P.hostBpm > 0 ? Math.round(P.hostBpm * 10) / 10 + ' BPM' : '— BPM';
  pill.title = 'Tempo from the host, used by the note-synced delay';
}
