// The root-note panel: the detected root with its tuning meter and confidence, and
// the controls that move the root, fine-tune it and switch the automatic tuning.
// The name and octave shown in the big note, so that its bump plays only on a change.
let lastNoteKey = '';
// Where the needle stands, kept so that a meter rebuilt for a new theme keeps its reading.
let needleX = 100;

function setNeedle(x) {
  needleX = x;
  const needle = $('#needle');
  if (needle) needle.style.transform = 'translate(' + x + 'px, 0px)';
}

function buildMeter() {
  const svg = $('#meterSvg');
  svg.replaceChildren();
  for (let i = 0; i <= 10; i++) {
    const x = 10 + 18 * i;
    const centre = i === 5;
    svg.appendChild(svgEl('line', {
      x1: x, x2: x, y1: centre ? 2 : 8, y2: centre ? 22 : 16,
      stroke: centre ? TC.a : '#2b3038', 'stroke-width': centre ? 1.5 : 1,
      'vector-effect': 'non-scaling-stroke',
    }));
  }
  const needle = svgEl('g', { id: 'needle' });
  needle.appendChild(svgEl('line', {
    x1: 0, x2: 0, y1: 0, y2: 24, stroke: '#f2f4f7', 'stroke-width': 2, 'vector-effect': 'non-scaling-stroke',
  }));
  svg.appendChild(needle);
  setNeedle(needleX);
}

function renderTune() {
  const conf = $('#conf');
  const big = $('#noteBig');
  conf.className = 'conf';
  if (!S.loaded) {
    big.textContent = '—';
    big.classList.add('empty');
    $('#cents').textContent = 'Waiting';
    $('#sub').textContent = 'Drop a sound to find its key';
    $('#confTxt').textContent = '—';
    $('#rootTxt').textContent = '—';
    setNeedle(100);
    lastNoteKey = '';
    return;
  }
  big.classList.remove('empty');
  const key = nameStr(S.midi + P.rootShift);
  if (key !== lastNoteKey) {
    const [, name, oct] = /^(.*?)(-?\d+)$/.exec(key);
    const sup = document.createElement('sup');
    sup.textContent = oct;
    big.replaceChildren(name, sup);
    bump(big);
    lastNoteKey = key;
  }
  $('#rootTxt').textContent = key;

  if (!S.hasPitch) {
    $('#cents').textContent = 'No pitch found';
    $('#sub').textContent = 'Set the root with − / +';
    $('#confTxt').textContent = 'None';
    conf.classList.add('lo');
    setNeedle(100);
    return;
  }
  const cents = Math.round((S.midi - Math.round(S.midi)) * 100);
  $('#cents').textContent = cents === 0 ? 'In tune'
                          : (cents > 0 ? '+' : '−') + Math.abs(cents) + '¢ ' + (cents > 0 ? 'sharp' : 'flat');
  $('#sub').textContent = P.rootShift !== 0 || Math.round(P.fine) !== 0 ? 'Adjusted by hand'
                        : cents === 0 ? 'No correction needed' : 'Corrected on playback';
  setNeedle(100 + clamp(cents, -50, 50) * 1.8);
  const [text, level] = S.conf >= 0.7 ? ['Clear', 'hi'] : S.conf >= 0.45 ? ['Fair', 'mid'] : ['Unclear', 'lo'];
  $('#confTxt').textContent = text;
  conf.classList.add(level);
}

// A lower root makes every note sound higher: the engine plays note - (rootShift + root).
function shiftRoot(step) {
  if (!S.loaded) return;
  setParam('rootShift', clamp(P.rootShift + step, -24, 24));
  renderTune();
  paintKeys();
}

function shiftOct(dir) {
  if (!S.loaded) return;
  setParam('rootShift', clamp(P.rootShift - 12 * dir, -24, 24));
  renderTune();
  paintKeys();
  syncControls();
}

$('#rootDown').addEventListener('click', () => shiftRoot(-1));
$('#rootUp').addEventListener('click', () => shiftRoot(1));
$('#octSndDown').addEventListener('click', () => shiftOct(-1));
$('#octSndUp').addEventListener('click', () => shiftOct(1));
$('#autoBtn').addEventListener('click', () => {
  const turn = !on(P.autoTune);
  setParam('autoTune', turn ? 1 : 0);
  if (turn) {
    setParam('rootShift', 0);
    setParam('fine', 0);
    syncKnobs(true);
  }
  syncControls();
  renderTune();
});
