// Every knob of the page, each built in the slot whose data-k names its parameter.
// A knob keeps the unrounded value of its position; only what it sends is rounded.
function K(id, o) {
  const knob = new Knob($('.knob-slot[data-k="' + id + '"]'), o);
  knobs[id] = knob;
  return knob;
}

function outputText(v) {
  const g = v * v * 1.25;
  return g < 0.001 ? '−∞' : (20 * Math.log10(g)).toFixed(1) + ' dB';
}

function fineText(v) {
  const r = Math.round(v);
  return (r > 0 ? '+' : '') + r + '¢';
}

function buildKnobs() {
  const plain = id => v => setParam(id, v);
  const rounded = id => v => setParam(id, Math.round(v));
  const envelope = id => v => { setParam(id, v); drawEnv(); };

  K('attack', { label: 'Attack', min: 0.001, max: 2, curve: 3, value: P.attack, format: fmtTime, onChange: envelope('attack') });
  K('decay', { label: 'Decay', min: 0.005, max: 4, curve: 3, value: P.decay, format: fmtTime, onChange: envelope('decay') });
  K('sustain', { label: 'Sustain', value: P.sustain, format: pct, onChange: envelope('sustain') });
  K('release', { label: 'Release', min: 0.005, max: 6, curve: 3, value: P.release, format: fmtTime, onChange: envelope('release') });
  K('glide', { label: 'Glide', max: 1.5, curve: 2.2, value: P.glide, format: fmtTime, onChange: plain('glide') });
  K('revAmt', { label: 'Amount', value: P.revAmt, format: pct, onChange: plain('revAmt') });
  K('dlyMs', { label: 'Time', min: 10, max: 2000, curve: 1.6, value: P.dlyMs, format: v => Math.round(v) + ' ms', onChange: rounded('dlyMs') });
  K('dlyFb', { label: 'Feedback', max: 0.9, value: P.dlyFb, format: pct, onChange: plain('dlyFb') });
  K('dlyAmt', { label: 'Amount', value: P.dlyAmt, format: pct, onChange: plain('dlyAmt') });
  K('dlySpread', { label: 'Spread', value: P.dlySpread, format: pct, onChange: plain('dlySpread') });
  K('revLo', { label: 'Low cut', min: 20, max: 1000, curve: 2.8, value: P.revLo, format: v => (v < 25 ? 'Off' : fmtF(v)), onChange: rounded('revLo') });
  K('revHi', { label: 'High cut', min: 1000, max: 20000, curve: 0.36, value: P.revHi, format: v => (v > 19500 ? 'Off' : fmtF(v)), onChange: rounded('revHi') });
  K('satDrive', { label: 'Drive', value: P.satDrive, format: pct, onChange: plain('satDrive') });
  K('volume', { label: 'Output', value: P.volume, format: outputText, onChange: plain('volume') });
  K('fine', { label: 'Fine', min: -100, max: 100, bipolar: true, value: 0, format: fineText, onChange: rounded('fine') });
}

const KNOB_SYNC_ORDER = ['attack', 'decay', 'sustain', 'release', 'glide', 'revAmt', 'dlyMs', 'dlyFb', 'dlyAmt',
                         'dlySpread', 'satDrive', 'revLo', 'revHi', 'volume', 'fine'];

// A dragged knob is never moved; while an envelope handle is dragged the knobs
// wait, unless the handle's own drag asks for them.
function syncKnobs(force) {
  if (handleDrag && !force) return;
  for (const id of KNOB_SYNC_ORDER) {
    const knob = knobs[id];
    if (knob && !knob.dragging) knob.setValue(P[id], false);
  }
}
