// Effect presets: all 26 effect parameters at once. Nine are built in; the user's own
// live in the web view's local storage, shared by every instance.
const FX_STORE = 'tonvale.fxpresets.v1';

const FX_KEYS = [
  'dlyOn', 'dlySync', 'dlyDiv', 'dlyMs', 'dlyPing', 'dlyFb', 'dlyAmt', 'dlySpread',
  'revOn', 'revRoom', 'revAmt', 'revLo', 'revHi',
  'satOn', 'satDrive', 'satMatch', 'satMode', 'fxOrder',
  'fltOn', 'fltHp', 'fltLp', 'fltHpS', 'fltLpS', 'fltMF', 'fltMG', 'fltMQ',
];

// The base of every built-in preset. The on switches are not in it, so a preset
// that does not name the filter's leaves it as it was.
const FX_DEFAULT = {
  dlySync: 1, dlyDiv: 1, dlyMs: 250, dlyPing: 0, dlyFb: 0.35, dlyAmt: 0.3, dlySpread: 1,
  revRoom: 0.5, revAmt: 0.35, revLo: 20, revHi: 20000,
  satDrive: 0.35, satMatch: 1, satMode: 0, fxOrder: 12,
  fltHp: 20, fltLp: 20000, fltHpS: 1, fltLpS: 1, fltMF: 1000, fltMG: 0, fltMQ: 0.9,
};

const FX_OFF = { dlyOn: 0, revOn: 0, satOn: 0 };

// Keyed by name, in chooser order; without a prototype, so that only these names count.
const FX_BUILTIN = Object.assign(Object.create(null), {
  Clean: { ...FX_OFF },
  Slapback: { dlyOn: 1, dlySync: 0, dlyMs: 110, dlyPing: 0, dlyFb: 0.12, dlyAmt: 0.32, revOn: 0, satOn: 0 },
  Wide: { dlyOn: 1, dlySync: 1, dlyDiv: 1, dlyPing: 1, dlyFb: 0.4, dlyAmt: 0.35, dlySpread: 1,
          revOn: 1, revRoom: 0.5, revAmt: 0.25, satOn: 0, fxOrder: 6 },
  Space: { dlyOn: 1, dlySync: 1, dlyDiv: 4, dlyPing: 1, dlyFb: 0.55, dlyAmt: 0.3, dlySpread: 0.8,
           revOn: 1, revRoom: 0.9, revAmt: 0.55, satOn: 0, fxOrder: 0 },
  Warm: { dlyOn: 0, revOn: 1, revRoom: 0.3, revAmt: 0.18, satOn: 1, satMode: 1, satDrive: 0.4, fxOrder: 14,
          fltOn: 1, fltLp: 9000, fltLpS: 0, fltMF: 3000, fltMG: -1.5 },
  Radio: { dlyOn: 0, revOn: 0, satOn: 1, satMode: 2, satDrive: 0.3,
           fltOn: 1, fltHp: 380, fltLp: 4200, fltMF: 1500, fltMG: 5 },
  Dark: { dlyOn: 0, revOn: 1, revRoom: 0.6, revAmt: 0.3, revHi: 3500, satOn: 0, fltOn: 1, fltLp: 5000, fltLpS: 2 },
  Crunch: { ...FX_OFF, satOn: 1, satMode: 2, satDrive: 0.6 },
  Dirty: { dlyOn: 1, dlySync: 1, dlyDiv: 2, dlyPing: 0, dlyFb: 0.5, dlyAmt: 0.4, revOn: 1, revRoom: 0.5,
           revAmt: 0.3, satOn: 1, satMode: 3, satDrive: 0.55, fxOrder: 0 },
});
for (const name of Object.keys(FX_BUILTIN)) FX_BUILTIN[name] = { ...FX_DEFAULT, ...FX_BUILTIN[name] };

let memFx = null; // the page's copy of the user's presets, once written
let activeFx = '';

function fxCustom() {
  return memFx || readStoredObject(FX_STORE);
}

function writeFxCustom(all) {
  memFx = all;
  writeStoredObject(FX_STORE, all);
}

function isBuiltinFx(name) {
  return ownKey(FX_BUILTIN, name);
}

function renderFxPresets() {
  const sel = $('#fxPreset');
  sel.textContent = '';
  const option = (name, text) => {
    const o = document.createElement('option');
    o.value = name;
    o.textContent = text;
    return o;
  };
  const group = (label, names) => {
    const g = document.createElement('optgroup');
    g.label = label;
    for (const n of names) g.appendChild(option(n, n));
    return g;
  };
  sel.appendChild(option('', 'Custom'));
  sel.appendChild(group('Factory', Object.keys(FX_BUILTIN)));
  const mine = Object.keys(fxCustom());
  if (mine.length) sel.appendChild(group('Yours', mine));
  if (![...sel.options].some(o => o.value === activeFx)) activeFx = '';
  sel.value = activeFx;
  $('#fxDel').disabled = !activeFx || isBuiltinFx(activeFx);
}

function applyFxPreset(name) {
  const custom = fxCustom();
  const preset = isBuiltinFx(name) ? FX_BUILTIN[name]
               : Object.hasOwn(custom, name) ? custom[name] : null;
  if (!preset || typeof preset !== 'object') return;
  // A stored preset may lack keys (or hold something else): those stay as they are.
  for (const k of FX_KEYS)
    if (Number.isFinite(preset[k])) setParam(k, preset[k]);
  activeFx = name;
  renderFxPresets();
  syncControls();
  syncKnobs(true);
}

function deleteFxPreset() {
  const custom = fxCustom();
  if (!activeFx || isBuiltinFx(activeFx) || !ownKey(custom, activeFx)) return;
  writeFxCustom(Object.fromEntries(Object.entries(custom).filter(([n]) => n !== activeFx)));
  activeFx = '';
  renderFxPresets();
}

$('#fxPreset').addEventListener('change', e => {
  const name = e.target.value;
  if (name === '') {
    activeFx = '';
    renderFxPresets();
  } else {
    applyFxPreset(name);
  }
});
$('#fxSave').addEventListener('click', () => openSave('fx'));
$('#fxDel').addEventListener('click', deleteFxPreset);
