// Stand-in until the envelope panel is built: the user's presets as stored.
const STORE = 'tonvale.presets.v1';
const BUILTIN = { 808: {}, Pluck: {}, Pad: {}, Stab: {} };
let memPresets = null;
let activePreset = null;

function customPresets() {
  if (memPresets) return memPresets;
  try {
    return JSON.parse(localStorage.getItem(STORE)) || {};
  } catch {
    return {};
  }
}

function writeCustom(all) {
  memPresets = all;
  try {
    localStorage.setItem(STORE, JSON.stringify(all));
  } catch {
    // The presets then live for the page's lifetime.
  }
}

function renderPresets() {
  const row = $('#presets');
  row.textContent = '';
  for (const name of [...Object.keys(BUILTIN), ...Object.keys(customPresets())]) {
    const chip = document.createElement('button');
    chip.className = 'chip';
    chip.textContent = name;
    chip.dataset.name = name;
    chip.classList.toggle('on', name === activePreset);
    row.append(chip);
  }
}

$('#savePreset').addEventListener('click', () => openSave('env'));
