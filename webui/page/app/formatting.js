// Value texts shared by the knobs and panels. Math.round rounds halves upward,
// which is the rounding every shown value uses.
const pct = v => Math.round(v * 100) + '%';

const fmtTime = s => (s < 1 ? Math.round(s * 1000) + ' ms' : s.toFixed(2) + ' s');

const fmtMs = ms => (ms < 1000 ? Math.round(ms) + ' ms' : (ms / 1000).toFixed(2) + ' s');

function fmtF(v) {
  if (v >= 10000) return Math.round(v / 1000) + 'k';
  if (v >= 1000) return (v / 1000).toFixed(1) + 'k';
  return Math.round(v) + ' Hz';
}
