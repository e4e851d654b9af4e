// The editor's web view provides this bridge; an ordinary browser does not, and
// then the page simply runs on its initial model.
const B = (window.__JUCE__ && window.__JUCE__.backend) || null;

const $ = sel => document.querySelector(sel);
const clamp = (v, a, b) => Math.min(b, Math.max(a, v));
const on = v => { const n = Number(v); return n !== 0 && !Number.isNaN(n); };

// Every page event leaves through here, always with an object as its payload.
function send(id, payload) {
  if (B) B.emitEvent(id, payload === undefined ? {} : payload);
}
