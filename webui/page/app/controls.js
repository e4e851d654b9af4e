// The on/off switches and segmented choices that the panels share. A switch's
// state is its aria-pressed attribute, which syncControls keeps in line with P.
const SWITCHES = { adsrSw: 'adsrOn', pingSw: 'dlyPing', glSw: 'glideOn', trimSw: 'autoTrim' };

function toggleParam(id) {
  setParam(id, on(P[id]) ? 0 : 1);
  syncControls();
}

// One handler per segmented box; clicks between its buttons do nothing.
function seg(sel, fn) {
  const box = $(sel);
  box.addEventListener('click', e => {
    const button = e.target.closest('button');
    if (!button || !box.contains(button)) return;
    fn(button.dataset.v);
    syncControls();
  });
}

function mark(sel, pred) {
  for (const b of $(sel).children) b.classList.toggle('on', pred(b.dataset.v));
}

for (const [el, id] of Object.entries(SWITCHES)) $('#' + el).addEventListener('click', () => toggleParam(id));
$('#satMatch').addEventListener('click', () => toggleParam('satMatch'));

seg('#modeSeg', v => setParam('mono', v === 'mono' ? 1 : 0));
seg('#glideSeg', v => setParam('legato', v === 'legato' ? 1 : 0));
seg('#nameSeg', v => setNaming(v));
