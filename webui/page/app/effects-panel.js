// The effects panel: the chain as a list of rows in processing order (top first),
// each with its on/off dot; a drag reorders the chain, a plain click shows the
// effect's pane. An effect's "on" is the id of its switch parameter.
const FX = [
  { id: 0, name: 'Delay', on: 'dlyOn' },
  { id: 1, name: 'Reverb', on: 'revOn' },
  { id: 2, name: 'Saturation', on: 'satOn' },
  { id: 3, name: 'Filter', on: 'fltOn' },
];

// All orders of the ids in lexicographic order: the engine's effect-order table, of
// which "fxOrder" is the row index.
function fxPermutations(ids) {
  if (ids.length <= 1) return [ids.slice()];
  const rows = [];
  for (const first of ids)
    for (const rest of fxPermutations(ids.filter(i => i !== first))) rows.push([first, ...rest]);
  return rows;
}
const FX_CHAINS = fxPermutations(FX.map(f => f.id));

const FX_ROW_GAP = 5;
const FX_DRAG_START = 4; // window pixels of vertical travel before a press becomes a drag

let selFx = 0;
let fxListKey = '';
let fxPress = null; // { row, y, lastY, moved } from press to release
let fxTilt = 0;

function chainNow() {
  const row = Math.round(Number(P.fxOrder));
  return FX_CHAINS[Number.isFinite(row) ? clamp(row, 0, FX_CHAINS.length - 1) : 0];
}

function fxReplay(el, cls) {
  el.classList.remove(cls);
  void el.offsetWidth;
  el.classList.add(cls);
}

function fxRow(f) {
  const row = document.createElement('div');
  row.className = 'frow' + (f.id === selFx ? ' sel' : '');
  row.dataset.fx = String(f.id);
  const dot = document.createElement('button');
  dot.className = 'pw';
  dot.setAttribute('aria-label', f.name + ' on or off');
  dot.setAttribute('aria-pressed', on(P[f.on]) ? 'true' : 'false');
  dot.addEventListener('click', () => {
    setParam(f.on, on(P[f.on]) ? 0 : 1);
    syncControls();
  });
  const name = document.createElement('span');
  name.className = 'nm';
  name.textContent = f.name;
  const grip = document.createElement('span');
  grip.className = 'grip';
  grip.title = 'Drag to reorder';
  row.append(dot, name, grip);
  return row;
}

function renderFxList() {
  // From the press on, the rows are the ones the pointer holds: a rebuild would detach
  // the pressed row, and the drag would move it back in beside its replacement.
  if (fxPress) return;
  const chain = chainNow();
  const key = chain.join(',') + '|' + FX.map(f => (on(P[f.on]) ? '1' : '0')).join('') + '|' + selFx;
  if (key === fxListKey) return;
  fxListKey = key;
  const list = $('#fxList');
  list.textContent = '';
  for (const id of chain) list.appendChild(fxRow(FX[id]));
  for (const f of FX) $('#pane' + f.id).classList.toggle('show', f.id === selFx);
  // The filter pane may just have become visible, and drew at its fallback size while hidden.
  drawFlt();
}

// The displayed width of the page over its design width.
function fxScale() {
  return $('#app').getBoundingClientRect().width / 900 || 1;
}

function fxMove(e) {
  const p = fxPress;
  if (!p) return;
  const list = $('#fxList');
  const row = p.row;
  if (!p.moved) {
    if (Math.abs(e.clientY - p.y) < FX_DRAG_START) return;
    p.moved = true;
    row.classList.add('drag');
  }
  const z = fxScale();
  const rows = [...list.children];
  const h = row.offsetHeight + FX_ROW_GAP;
  const y = (e.clientY - list.getBoundingClientRect().top) / z;
  const slot = clamp(Math.floor(y / h), 0, rows.length - 1);
  const at = rows.indexOf(row);
  if (at !== slot) {
    const other = rows[slot];
    list.insertBefore(row, slot < at ? other : other.nextSibling);
    fxReplay(other, 'jig');
  }
  const vy = clamp((e.clientY - p.lastY) / z, -14, 14);
  p.lastY = e.clientY;
  fxTilt += (0.5 * vy - fxTilt) * 0.35;
  row.style.transform = 'translateY(' + (y - h / 2 - row.offsetTop) + 'px) rotate(' + fxTilt.toFixed(2) + 'deg)';
}

function fxRelease() {
  const p = fxPress;
  fxPress = null;
  if (!p) return;
  if (!p.moved) {
    selFx = Number(p.row.dataset.fx);
    fxListKey = '';
    syncControls();
    return;
  }
  p.row.classList.remove('drag');
  p.row.style.transform = '';
  fxTilt = 0;
  const order = [...$('#fxList').children].map(r => Number(r.dataset.fx)).join(',');
  setParam('fxOrder', FX_CHAINS.findIndex(c => c.join(',') === order));
  fxListKey = '';
  syncControls();
  // The rebuild replaced the rows, so the landing is played on the dropped effect's new row.
  const landed = $('#fxList').querySelector('[data-fx="' + p.row.dataset.fx + '"]');
  if (landed) {
    fxReplay(landed, 'settle');
    setTimeout(() => landed.classList.remove('settle'), 600);
  }
}

{
  const list = $('#fxList');
  list.addEventListener('pointerdown', e => {
    const row = e.target.closest('.frow');
    if (!row || e.target.closest('.pw') || fxPress) return;
    fxPress = { row, y: e.clientY, lastY: e.clientY, moved: false };
    // Held by the list rather than the row: the row is moved within the list while
    // dragged, and a moved element loses its capture.
    list.setPointerCapture(e.pointerId);
  });
  list.addEventListener('pointermove', fxMove);
  list.addEventListener('pointerup', fxRelease);
  list.addEventListener('pointercancel', fxRelease);
}
