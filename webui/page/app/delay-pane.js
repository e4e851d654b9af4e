// The delay pane: note-value tiles (three to a page of the strip) with the dotted and
// triplet modifiers, a free-time tile, ping-pong and the four knobs. syncControls marks
// the tiles and brings the chosen one into view.

// d: the "dlyDiv" index of the straight, triplet and dotted value of each tile.
const DLY_TILES = [
  { name: '1', d: [14, 15, 16], ticks: 1 },
  { name: '1/2', d: [12, 11, 13], ticks: 2 },
  { name: '1/4', d: [3, 5, 10], ticks: 4 },
  { name: '1/8', d: [1, 4, 2], ticks: 8 },
  { name: '1/16', d: [0, 8, 9], ticks: 16 },
];

// The tile that holds a division, and which of its variants it is (m: 0 straight,
// 1 triplet, 2 dotted); "1/32" and "1/32T" have no tile.
function divInfo(idx) {
  for (let tile = 0; tile < DLY_TILES.length; tile++) {
    const m = DLY_TILES[tile].d.indexOf(idx);
    if (m >= 0) return { tile, m };
  }
  return { tile: -1, m: 0 };
}

function dlyTickIcon(ticks) {
  let lines = '';
  for (let k = 0; k < ticks; k++) {
    const x = (1.5 + (k + 0.5) * 23 / ticks).toFixed(1);
    lines += '<line x1="' + x + '" y1="' + (k === 0 ? 1 : 5) + '" x2="' + x + '" y2="11"/>';
  }
  return '<svg viewBox="0 0 26 12" aria-hidden="true">' + lines + '</svg>';
}

function dlyChooseTile(v) {
  if (v === 'ms') {
    setParam('dlySync', 0);
  } else {
    const tile = DLY_TILES[Number(v)];
    setParam('dlySync', 1);
    setParam('dlyDiv', tile.d[divInfo(Math.round(P.dlyDiv)).m]);
  }
  syncControls();
}

// A modifier pressed again returns to the straight value; either one turns sync on.
function dlyModifier(v) {
  const info = divInfo(Math.round(P.dlyDiv));
  if (info.tile < 0) return;
  const want = v === 'dot' ? 2 : 1;
  const d = DLY_TILES[info.tile].d;
  setParam('dlySync', 1);
  setParam('dlyDiv', info.m === want ? d[0] : d[want]);
  syncControls();
}

function dlyScrollTo(page) {
  const strip = $('#dlyTiles');
  strip.scrollTo({ left: page * strip.clientWidth, behavior: 'smooth' });
}

{
  const strip = $('#dlyTiles');
  DLY_TILES.forEach((t, i) => {
    const b = document.createElement('button');
    b.className = 'tile';
    b.dataset.v = String(i);
    b.title = t.name + ' note';
    b.innerHTML = dlyTickIcon(t.ticks) + '<span>' + t.name + '</span>';
    strip.appendChild(b);
  });
  const ms = document.createElement('button');
  ms.className = 'tile';
  ms.dataset.v = 'ms';
  ms.title = 'Free time in milliseconds';
  ms.innerHTML = '<svg viewBox="0 0 26 12" aria-hidden="true"><path d="M3 6H23M6 3L3 6L6 9M20 3L23 6L20 9"/></svg>'
               + '<span>ms</span>';
  strip.appendChild(ms);

  strip.addEventListener('click', e => {
    const tile = e.target.closest('.tile');
    if (tile) dlyChooseTile(tile.dataset.v);
  });
  $('#dlyMod').addEventListener('click', e => {
    const b = e.target.closest('button');
    if (b) dlyModifier(b.dataset.v);
  });

  strip.addEventListener('wheel', e => {
    e.preventDefault();
    strip.scrollBy({ left: (e.deltaY + e.deltaX > 0 ? 1 : -1) * strip.clientWidth, behavior: 'smooth' });
  }, { passive: false });
  $('#dlyDots').addEventListener('click', e => {
    const dot = e.target.closest('[data-p]');
    if (dot) dlyScrollTo(Number(dot.dataset.p));
  });
  const markDot = () => {
    const page = strip.scrollLeft > 0.4 * strip.clientWidth ? 1 : 0;
    for (const dot of $('#dlyDots').children) dot.classList.toggle('on', Number(dot.dataset.p) === page);
  };
  strip.addEventListener('scroll', markDot);
  markDot();
}
