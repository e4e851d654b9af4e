// The reverb pane: room tiles, a picture of the tail drawn from the engine's decay law,
// the low- and high-cut strip under it (draggable), and the three knobs.
const ROOMS = [
  { name: 'Small', v: 0.15, w: 8, h: 6 },
  { name: 'Medium', v: 0.5, w: 12, h: 9 },
  { name: 'Large', v: 0.9, w: 16, h: 11 },
];
const REV_SPAN = 4.5; // seconds of tail in the picture
const REV_EARLY = [[0.011, 0.7], [0.027, 0.55], [0.046, 0.45], [0.071, 0.36], [0.1, 0.28]];
const REV_STRIP_HIT = 26; // design pixels at the well's bottom that take a press on the strip

let revCut = null; // 'lo' or 'hi' while a cut handle is dragged

// The engine's decay time (to -60 dB) of a room size, in seconds.
const revRt = room => 0.5 + 3.3 * room * room + 1.2 * room;

function revSize() {
  const well = $('#revViz').parentNode;
  return { W: well.clientWidth || 190, H: well.clientHeight || 48 };
}

function drawRev() {
  const { W, H } = revSize();
  const svg = $('#revViz');
  svg.setAttribute('viewBox', '0 0 ' + W + ' ' + H);
  const stripY = H - 16;
  const top = 5;
  const base = stripY - 5;
  const mid = (top + base) / 2;
  const half = (base - top) / 2;
  const rt = revRt(P.revRoom);
  const amt = 0.25 + 0.75 * P.revAmt;
  const revOn = on(P.revOn);
  const f2 = v => v.toFixed(2);

  let out = '<defs><linearGradient id="rvg" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="' + TC.b
          + '"/><stop offset="1" stop-color="' + TC.a + '"/></linearGradient></defs>'
          + '<g style="opacity:' + (revOn ? 1 : 0.35) + '">';
  // Park-Miller, seeded alike on every drawing, so equal settings give the same picture.
  let seed = 7;
  const rnd = () => (seed = seed * 16807 % 2147483647) / 2147483647;
  const bars = Math.floor(W / 2.4);
  for (let i = 0; i < bars; i++) {
    const t = 0.014 + i / bars * REV_SPAN;
    const env = Math.pow(10, -3 * t / rt);
    const h = half * amt * Math.sqrt(env) * (0.5 + 0.5 * rnd());
    if (h < 0.4) continue;
    out += '<rect x="' + (i * W / bars).toFixed(1) + '" y="' + f2(mid - h) + '" width="1.5" height="' + f2(2 * h)
         + '" rx="0.7" fill="url(#rvg)" opacity="' + f2(0.35 + 0.65 * env) + '"/>';
  }
  out += '<rect x="0" y="' + top + '" width="2" height="' + (base - top) + '" rx="1" fill="#fff" opacity="0.9"/>';
  for (const [t, a] of REV_EARLY) {
    const h = half * a * amt;
    out += '<rect x="' + (t / REV_SPAN * W + 4).toFixed(1) + '" y="' + f2(mid - h) + '" width="1.5" height="'
         + f2(2 * h) + '" rx="0.7" fill="#fff" opacity="0.55"/>';
  }
  out += '</g><text class="rv-t" x="' + (W - 6) + '" y="' + (top + 8) + '" text-anchor="end">Decay ' + fix1(rt) + ' s</text>';

  const x0 = eqX(P.revLo, W);
  const x1 = eqX(P.revHi, W);
  out += '<rect x="3" y="' + stripY + '" width="' + (W - 6) + '" height="6" rx="3" fill="#16191f"/>'
       + '<rect x="' + f2(x0) + '" y="' + stripY + '" width="' + f2(Math.max(3, x1 - x0)) + '" height="6" rx="3" fill="'
       + (revOn ? TC.a : '#44505f') + '"/>'
       + '<circle cx="' + f2(x0) + '" cy="' + (stripY + 3) + '" r="5.5" fill="#8ea0b8" stroke="#08090b" stroke-width="1.5"/>'
       + '<circle cx="' + f2(x1) + '" cy="' + (stripY + 3) + '" r="5.5" fill="#c58bff" stroke="#08090b" stroke-width="1.5"/>'
       + '<text class="rv-l" x="4" y="' + (H - 2) + '">Low ' + (P.revLo < 25 ? 'off' : fmtHz(P.revLo)) + '</text>'
       + '<text class="rv-l" x="' + (W - 4) + '" y="' + (H - 2) + '" text-anchor="end">High '
       + (P.revHi > 19500 ? 'off' : fmtHz(P.revHi)) + '</text>';
  svg.innerHTML = out;
}

// The pointer in the picture's design pixels. The scale is taken over the border box,
// the box that the displayed width measures; the picture starts inside the border.
function revPoint(e) {
  const well = $('#revViz').parentNode;
  const r = well.getBoundingClientRect();
  const z = r.width / (well.offsetWidth || 1) || 1;
  return { x: (e.clientX - r.left) / z - well.clientLeft, y: (e.clientY - r.top) / z - well.clientTop };
}

{
  const tiles = $('#revSize');
  ROOMS.forEach((room, i) => {
    const b = document.createElement('button');
    b.className = 'tile';
    b.dataset.v = String(i);
    b.innerHTML = '<svg viewBox="0 0 18 12" aria-hidden="true"><rect x="' + (9 - room.w / 2) + '" y="' + (6 - room.h / 2)
                + '" width="' + room.w + '" height="' + room.h + '" rx="1.5"/></svg><span>' + room.name + '</span>';
    tiles.appendChild(b);
  });
  tiles.addEventListener('click', e => {
    const tile = e.target.closest('.tile');
    if (!tile) return;
    setParam('revRoom', ROOMS[Number(tile.dataset.v)].v);
    syncControls();
  });

  const well = $('#revViz').parentNode;
  well.addEventListener('pointerdown', e => {
    const p = revPoint(e);
    const { W, H } = revSize();
    if (H - p.y > REV_STRIP_HIT) return;
    revCut = Math.abs(p.x - eqX(P.revLo, W)) < Math.abs(p.x - eqX(P.revHi, W)) ? 'lo' : 'hi';
    eqDragging = true;
    well.setPointerCapture(e.pointerId);
    e.preventDefault();
  });
  well.addEventListener('pointermove', e => {
    if (!revCut) return;
    const { W } = revSize();
    const f = eqF(revPoint(e).x, W);
    if (revCut === 'lo') setParam('revLo', Math.round(clamp(f, 20, Math.min(1000, P.revHi - 100))));
    else setParam('revHi', Math.round(clamp(f, Math.max(1000, P.revLo + 100), 20000)));
    syncKnobs(true);
    drawRev();
  });
  const release = () => {
    revCut = null;
    eqDragging = false;
  };
  well.addEventListener('pointerup', release);
  well.addEventListener('pointercancel', release);
}
