// The glow behind the big root note, drawn once as a picture: the accent's conic
// gradient inside the note's ellipse, blurred. The web view paints in software, and a
// blur filter that turns is blurred again on every frame, which cost more than all the
// rest of an idle page; the picture turns as it is. It is drawn again only when the
// note's box or the theme's accent changes.
const GLOW_SIGMA = 14;
// The blur's reach beyond the ellipse (2.5 sigma: what lies further is under 1/255),
// as the style's inset widens the picture's box.
const GLOW_MARGIN = 35;
// The ellipse's overhang around the note's box (the style's inset before the margin).
const GLOW_PAD_X = 12;
const GLOW_PAD_Y = 4;
// Alpha at each stop of the turn, from straight up clockwise.
const GLOW_STOPS = [[0, 0], [0.225, 0.4], [0.45, 0], [0.75, 0.25], [1, 0]];

let glowDrawn = '';

// Three running box means of width d approximate a Gaussian of the given sigma (the
// sizes that a blur filter uses); for an even d the first two sit half a pixel to
// either side, the third is d + 1 wide and centred.
function boxBlurPasses(sigma) {
  const d = Math.floor(sigma * 3 * Math.sqrt(2 * Math.PI) / 4 + 0.5);
  if (d % 2) return [[d, (d - 1) / 2], [d, (d - 1) / 2], [d, (d - 1) / 2]];
  return [[d, d / 2], [d, d / 2 - 1], [d + 1, d / 2]];
}

// One box pass along rows (step 1) or columns (step w) of a channel, zero outside.
function boxPass(src, dst, w, h, along, size, left) {
  const lines = along === 'x' ? h : w;
  const n = along === 'x' ? w : h;
  const step = along === 'x' ? 1 : w;
  const lineStep = along === 'x' ? w : 1;
  for (let line = 0; line < lines; line++) {
    const base = line * lineStep;
    let sum = 0;
    // The window for output i covers inputs i - left .. i - left + size - 1.
    for (let k = -left; k < size - left - 1; k++) if (k >= 0 && k < n) sum += src[base + k * step];
    for (let i = 0; i < n; i++) {
      const add = i - left + size - 1;
      if (add >= 0 && add < n) sum += src[base + add * step];
      dst[base + i * step] = sum / size;
      const drop = i - left;
      if (drop >= 0 && drop < n) sum -= src[base + drop * step];
    }
  }
}

// The picture for a note box of w x h design pixels in the colour "r,g,b", as the
// Base64 text of a PNG.
function noteGlowPicture(w, h, rgb) {
  const cw = w + 2 * (GLOW_PAD_X + GLOW_MARGIN);
  const ch = h + 2 * (GLOW_PAD_Y + GLOW_MARGIN);
  const canvas = document.createElement('canvas');
  canvas.width = cw;
  canvas.height = ch;
  const g = canvas.getContext('2d');
  const cx = cw / 2;
  const cy = ch / 2;
  const turn = g.createConicGradient(-Math.PI / 2, cx, cy);
  for (const [at, alpha] of GLOW_STOPS) turn.addColorStop(at, 'rgba(0,0,0,' + alpha + ')');
  g.fillStyle = turn;
  g.beginPath();
  g.ellipse(cx, cy, w / 2 + GLOW_PAD_X, h / 2 + GLOW_PAD_Y, 0, 0, 2 * Math.PI);
  g.fill();

  // The colour is the same everywhere: only the coverage is blurred.
  const image = g.getImageData(0, 0, cw, ch);
  const px = image.data;
  let a = new Float32Array(cw * ch);
  let b = new Float32Array(cw * ch);
  for (let i = 0; i < a.length; i++) a[i] = px[4 * i + 3];
  for (const along of ['x', 'y']) {
    for (const [size, left] of boxBlurPasses(GLOW_SIGMA)) {
      boxPass(a, b, cw, ch, along, size, left);
      [a, b] = [b, a];
    }
  }
  const [r, gr, bl] = rgb.split(',').map(Number);
  for (let i = 0; i < a.length; i++) {
    px[4 * i] = r;
    px[4 * i + 1] = gr;
    px[4 * i + 2] = bl;
    px[4 * i + 3] = Math.round(a[i]);
  }
  g.putImageData(image, 0, 0);
  const png = canvas.toDataURL('image/png');
  return png.slice(png.indexOf(',') + 1);
}

function drawNoteGlow() {
  const big = $('#noteBig');
  // Hidden while the note is empty: drawn when a note shows.
  if (big.classList.contains('empty')) return;
  const w = Math.round(big.offsetWidth);
  const h = Math.round(big.offsetHeight);
  const rgb = document.documentElement.style.getPropertyValue('--ar').trim();
  const key = w + 'x' + h + ' ' + rgb;
  if (!w || !h || !rgb || key === glowDrawn) return;
  glowDrawn = key;
  big.style.setProperty('--note-glow', 'url("data:image/png;base64,' + noteGlowPicture(w, h, rgb) + '")');
}

// A new note (its text and so its box), a font that arrives late, a theme change.
new ResizeObserver(drawNoteGlow).observe($('#noteBig'));
new MutationObserver(drawNoteGlow).observe($('#noteBig'), { attributeFilter: ['class'] });
new MutationObserver(drawNoteGlow).observe(document.documentElement, { attributeFilter: ['data-theme'] });
