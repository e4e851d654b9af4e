// Envelope presets: the built-in four and the user's own in local storage, shared by
// every instance of the program and the plug-in.
const BUILTIN = {
  Pluck: { attack: 0.002, decay: 0.35, sustain: 0, release: 0.22, curveA: 0, curveD: 0, curveR: 0 },
  Pad: { attack: 0.6, decay: 1.2, sustain: 0.8, release: 1.6, curveA: 0, curveD: 0, curveR: 0 },
  Stab: { attack: 0.004, decay: 0.22, sustain: 0.25, release: 0.15, curveA: 0, curveD: 0.4, curveR: 0 },
  808: { attack: 0.001, decay: 1.1, sustain: 0, release: 0.4, curveA: 0, curveD: 0.6, curveR: 0.6 },
};
const STORE = 'tonvale.presets.v1';

// The user's presets once written; until then they are read from storage on each use.
let memPresets = null;
let activePreset = null;

function customPresets() {
  return memPresets || readStoredObject(STORE);
}

function writeCustom(all) {
  memPresets = all;
  writeStoredObject(STORE, all);
}

function markPreset() {
  for (const chip of $('#presets').children) chip.classList.toggle('on', chip.dataset.name === activePreset);
}

// Chips in the objects' own key order: integer-like names first, ascending, then the
// others in the order they were added.
function renderPresets() {
  const row = $('#presets');
  const user = customPresets();
  const chips = [];
  const names = [...Object.keys(BUILTIN), ...Object.keys(user).filter(n => !ownKey(BUILTIN, n))];
  for (const name of names) {
    const chip = document.createElement('button');
    chip.className = 'chip';
    chip.dataset.name = name;
    chip.textContent = name;
    chip.addEventListener('click', () => applyPreset(name));
    if (!ownKey(BUILTIN, name)) {
      const x = document.createElement('span');
      x.className = 'x';
      x.title = 'Delete preset';
      x.textContent = '×';
      x.addEventListener('click', ev => {
        ev.stopPropagation();
        const rest = { ...customPresets() };
        delete rest[name];
        writeCustom(rest);
        if (activePreset === name) activePreset = null;
        renderPresets();
      });
      chip.appendChild(x);
    }
    chips.push(chip);
  }
  row.replaceChildren(...chips);
  markPreset();
}

function applyPreset(name) {
  const user = customPresets();
  const preset = ownKey(BUILTIN, name) ? BUILTIN[name] : ownKey(user, name) ? user[name] : null;
  if (!preset || typeof preset !== 'object') return;
  setParam('adsrOn', 1);
  for (const id of ENV_KEYS) setParam(id, Number(preset[id]) || 0);
  activePreset = name;
  markPreset();
  syncControls();
  syncKnobs(true);
  drawEnv();
}

$('#presets').addEventListener('wheel', ev => {
  ev.preventDefault();
  ev.stopPropagation();
  $('#presets').scrollLeft += ev.deltaY || ev.deltaX;
}, { passive: false });
