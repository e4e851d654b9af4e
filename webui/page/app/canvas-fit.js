const app = $('#app');

function fit() {
  const w = window.innerWidth;
  const h = window.innerHeight;
  const z = Math.min(w / 900, h / 600);
  app.style.transform = 'scale(' + z + ')';
  app.style.left = Math.max(0, (w - 900 * z) / 2) + 'px';
  app.style.top = Math.max(0, (h - 600 * z) / 2) + 'px';
}
