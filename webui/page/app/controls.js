const SWITCHES = { adsrSw: 'adsrOn', pingSw: 'dlyPing', glSw: 'glideOn', trimSw: 'autoTrim' };
const PANE_SWITCHES = ['dlyOn', 'revOn', 'satOn', 'fltOn'];

function mark(sel, pred) {
  for (const b of $(sel).children) b.classList.toggle('on', pred(b.dataset.v));
}
