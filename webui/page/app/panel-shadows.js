// The panels' drop shadows, each panel's a picture of its own that its ::before lays
// around it (shadow-pictures.js). The theme gives the shadow (--panel-drop, as
// "0 <dy> <blur> <colour>") and the corners. The nebula's panels breathe a halo under
// it: for each sample of the breath that shows one, a picture with both
// (--panel-breath-<sample>), which the breath's rules show in turn (ambient-motion.js).
// A panel's pictures are drawn again when its size or the theme changes.
const panelShadowsDrawn = new WeakMap();

function panelDrop(panel) {
  const style = getComputedStyle(panel);
  const m = /^0(?:px)? (-?[\d.]+)px ([\d.]+)px (.+)$/.exec(style.getPropertyValue('--panel-drop').trim());
  if (!m) return null;
  const r = parseFloat(style.borderTopLeftRadius) || 0;
  return { dy: Number(m[1]), blur: Number(m[2]), colour: m[3], radii: [r, r, r, r] };
}

// The halo of each sample of the nebula's breath, or null where it shows none.
function breathHalos(radii) {
  if (document.documentElement.getAttribute('data-theme') !== 'nebula') return [];
  const rgb = document.documentElement.style.getPropertyValue('--ar').trim();
  return NEBULA_BREATH.map(([, blur, alpha]) => (blur > 0 && alpha > 0
    ? { dy: 0, blur, colour: 'rgba(' + rgb + ',' + alpha + ')', radii } : null));
}

function drawPanelShadow(panel) {
  const w = panel.offsetWidth;
  const h = panel.offsetHeight;
  const drop = panelDrop(panel);
  if (!w || !h || !drop) return;
  const halos = breathHalos(drop.radii);
  const key = JSON.stringify([w, h, drop, halos]);
  if (panelShadowsDrawn.get(panel) === key) return;
  panelShadowsDrawn.set(panel, key);
  const reach = shadowReach([drop, ...halos.filter(Boolean)]);
  const box = [[reach, reach, w, h]];
  const picture = shadows => boxShadowPicture(w + 2 * reach, h + 2 * reach, box, shadows, 1);
  // The ::before is placed from the panel's padding box; the pictures' box is its border box.
  const edges = [panel.clientTop, w - panel.clientWidth - panel.clientLeft, h - panel.clientHeight - panel.clientTop,
                 panel.clientLeft];
  panel.style.setProperty('--panel-drop-at', edges.map(e => -(reach + e) + 'px').join(' '));
  panel.style.setProperty('--panel-drop-picture', picture([drop]));
  // The breath's samples repeat on its way back: each halo is drawn once.
  const drawn = new Map();
  NEBULA_BREATH.forEach((_, i) => {
    const halo = halos[i];
    if (!halo) {
      panel.style.removeProperty('--panel-breath-' + i);
      return;
    }
    const same = JSON.stringify(halo);
    if (!drawn.has(same)) drawn.set(same, picture([halo, drop]));
    panel.style.setProperty('--panel-breath-' + i, drawn.get(same));
  });
}

const panels = [...document.querySelectorAll('.panel')];
const panelResizes = new ResizeObserver(entries => entries.forEach(entry => drawPanelShadow(entry.target)));
panels.forEach(panel => panelResizes.observe(panel));
new MutationObserver(() => panels.forEach(drawPanelShadow))
  .observe(document.documentElement, { attributeFilter: ['data-theme'] });
