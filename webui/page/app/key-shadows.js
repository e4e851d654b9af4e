// The black keys' shadows, one picture above the white keys and below the black ones
// (shadow-pictures.js), with a pixel for each of the screen's: so small a blur would
// soften if the picture were scaled. It is drawn again when the keyboard's size or the
// window's scale changes; the keys lie at the same places in every octave.
const KEY_SHADOW = { dy: 2, blur: 3, colour: 'rgba(0,0,0,.55)', radii: [0, 0, 3, 3] };

let keyShadowsDrawn = '';

// Each black key's border box in design pixels, from the keyboard's padding box (the
// keys' containing block, where the picture lies). The web view paints a box, and so its
// shadow, with its edges on whole pixels of the canvas's own coordinates (before the
// canvas is scaled to the window): so are these.
function blackKeyBoxes(canvas, scale) {
  // A point of the window in the canvas's coordinates, on its whole pixels.
  const snap = (v, origin) => Math.round((v - origin) / scale * devicePixelRatio) / devicePixelRatio;
  const frame = piano.getBoundingClientRect();
  const left = snap(frame.left + piano.clientLeft * scale, canvas.left);
  const top = snap(frame.top + piano.clientTop * scale, canvas.top);
  return [...piano.querySelectorAll('.bk')].map(key => {
    const r = key.getBoundingClientRect();
    const [x0, y0] = [snap(r.left, canvas.left) - left, snap(r.top, canvas.top) - top];
    return [x0, y0, snap(r.right, canvas.left) - left - x0, snap(r.bottom, canvas.top) - top - y0];
  });
}

function drawKeyShadows() {
  const w = piano.clientWidth;
  const h = piano.clientHeight;
  // The canvas's box and scale on the screen (canvas-fit.js).
  const canvas = app.getBoundingClientRect();
  const scale = canvas.width / app.offsetWidth;
  const drawn = [w, h, scale, devicePixelRatio].join(' ');
  if (!w || !h || !scale || drawn === keyShadowsDrawn) return;
  const boxes = blackKeyBoxes(canvas, scale);
  if (!boxes.length) return;
  keyShadowsDrawn = drawn;
  piano.style.setProperty('--key-shadows', boxShadowPicture(w, h, boxes, [KEY_SHADOW], scale * devicePixelRatio));
}

new ResizeObserver(drawKeyShadows).observe(piano);
// After the canvas has taken the window's new scale.
window.addEventListener('resize', () => requestAnimationFrame(drawKeyShadows));
