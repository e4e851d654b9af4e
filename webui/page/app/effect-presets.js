// Stand-in until the effects panel is built: the user's presets as stored.
const FX_STORE = 'tonvale.fxpresets.v1';
const FX_KEYS = ['dlyOn', 'dlySync', 'dlyDiv', 'dlyMs', 'dlyPing', 'dlyFb', 'dlyAmt', 'dlySpread', 'revOn',
                 'revRoom', 'revAmt', 'revLo', 'revHi', 'satOn', 'satDrive', 'satMatch', 'satMode', 'fxOrder',
                 'fltOn', 'fltHp', 'fltLp', 'fltHpS', 'fltLpS', 'fltMF', 'fltMG', 'fltMQ'];
const FX_BUILTIN = { Clean: {}, Slapback: {}, Wide: {}, Space: {}, Warm: {}, Radio: {}, Dark: {}, Crunch: {}, Dirty: {} };
let memFx = null;
let activeFx = '';

function fxCustom() {
  if (memFx) return memFx;
  try {
    return JSON.parse(localStorage.getItem(FX_STORE)) || {};
  } catch {
    return {};
  }
}

function writeFxCustom(all) {
  memFx = all;
  try {
    localStorage.setItem(FX_STORE, JSON.stringify(all));
  } catch {
    // The presets then live for the page's lifetime.
  }
}

function renderFxPresets() {
  const select = $('#fxPreset');
  select.textContent = '';
  for (const name of ['', ...Object.keys(FX_BUILTIN), ...Object.keys(fxCustom())])
    select.append(new Option(name || 'Custom', name));
  select.value = activeFx;
}

$('#fxSave').addEventListener('click', () => openSave('fx'));
