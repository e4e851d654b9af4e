// The panels' drop shadows, each panel's a picture of its own that its ::before lays
// around it (shadow-pictures.js). The theme gives the shadow (--panel-drop, as
// "0 <dy> <blur> <colour>") and the corners; a picture is drawn again when its panel's
// size or the theme changes.
const panelShadowsDrawn = new WeakMap();

function panelDrop(panel) {
  const style = getComputedStyle(panel);
  const m = /^0(?:px)? (-?[\d.]+)px ([\d.]+)px (.+)$/.exec(style.getPropertyValue('--panel-drop').trim());
  if (!m) return null;
  const r = parseFloat(style.borderTopLeftRadius) || 0;
  return { dy: Number(m[1]), blur: Number(m[2]), colour: m[3], radii: [r, r, r, r] };
}

function drawPanelShadow(panel) {
  const w = panel.offsetWidth;
  const h = panel.offsetHeight;
  const drop = panelDrop(panel);
  if (!w || !h || !drop) return;
  const key = [w, h, drop.dy, drop.blur, drop.colour, drop.radii[0]].join(' ');
  if (panelShadowsDrawn.get(panel) === key) return;
  panelShadowsDrawn.set(panel, key);
  const reach = shadowReach(drop);
  const picture = boxShadowPicture(w + 2 * reach, h + 2 * reach, [[reach, reach, w, h]], drop, 1);
  // The ::before is placed from the panel's padding box; the picture's box is its border box.
  const edges = [panel.clientTop, w - panel.clientWidth - panel.clientLeft, h - panel.clientHeight - panel.clientTop,
                 panel.clientLeft];
  panel.style.setProperty('--panel-drop-at', edges.map(e => -(reach + e) + 'px').join(' '));
  panel.style.setProperty('--panel-drop-picture', 'url("' + picture + '")');
}

const panels = [...document.querySelectorAll('.panel')];
const panelResizes = new ResizeObserver(entries => entries.forEach(entry => drawPanelShadow(entry.target)));
panels.forEach(panel => panelResizes.observe(panel));
new MutationObserver(() => panels.forEach(drawPanelShadow))
  .observe(document.documentElement, { attributeFilter: ['data-theme'] });
