// The page's copy of the parameter values (plain, never normalised). These only
// bridge the moments before the first "state": the native tree holds the truth.
// They are also the knobs' double-click defaults.
const P = {
  adsrOn: 0, mono: 0, legato: 0, glideOn: 0, revOn: 0, dlyOn: 0, dlyPing: 0, satOn: 0, fltOn: 0,
  stdNames: 0, satMode: 0, sustain: 0, curveA: 0, curveD: 0, curveR: 0, fine: 0, rootShift: 0,
  sampleStart: 0, fadeIn: 0, fadeOut: 0, fltMG: 0,
  autoTrim: 1, dlySync: 1, foldRoot: 1, satMatch: 1, autoTune: 1, dlyDiv: 1, fltHpS: 1, fltLpS: 1,
  sampleEnd: 1, dlySpread: 1,
  attack: 0.002, decay: 0.35, release: 0.22, glide: 0.09, volume: 0.8, revRoom: 0.5, revAmt: 0.35,
  revLo: 20, revHi: 20000, dlyMs: 250, dlyFb: 0.35, dlyAmt: 0.3, satDrive: 0.35, fxOrder: 12,
  fltHp: 20, fltLp: 20000, fltMF: 1000, fltMQ: 0.9,
  hostBpm: 0
};

const S = {
  loaded: false, peaks: null, name: '', duration: 0, hasPitch: false, midi: 60, conf: 0,
  removedMs: 0, pitchHz: 0, oct: 0, naming: 'fl'
};

const SNAP = { stage: -1, frac: 0, level: 0, playPos: -1 };

// Set while the user drags something, so that arriving states do not move it.
let handleDrag = null;
let waveDrag = null;
let eqDragging = false;
let lastStateSig = '';

// Parameter id -> its Knob.
const knobs = {};

// The change goes out at once; the next "state" confirms it.
function setParam(id, value) {
  P[id] = value;
  send('param', { id, value });
}
