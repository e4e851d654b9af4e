// The about box and the save-preset modal shared by the envelope and effect
// presets. The page asks for a name itself: the browser's prompt would show the
// web view's origin.
let saveKind = 'env';

const aboutModal = $('#aboutModal');
const saveModal = $('#saveModal');
const presetName = $('#presetName');

const closeAbout = () => { aboutModal.hidden = true; };

$('#aboutWeb').addEventListener('click', () => send('openUrl'));
$('#aboutClose').addEventListener('click', closeAbout);
aboutModal.addEventListener('pointerdown', e => { if (e.target === aboutModal) closeAbout(); });

function openSave(kind) {
  saveKind = kind === 'fx' ? 'fx' : 'env';
  $('#saveTitle').textContent = saveKind === 'fx' ? 'Save effect preset' : 'Save envelope preset';
  $('#saveNote').textContent = saveKind === 'fx' ? 'Stores delay, reverb and saturation settings, and their order.'
                                                 : 'Stores attack, decay, sustain, release and the curves.';
  saveModal.hidden = false;
  presetName.value = '';
  setTimeout(() => presetName.focus(), 30);
}

function closeSave() {
  saveModal.hidden = true;
}

// Only the built-in names are refused; a user preset of the same name is replaced.
// The sets are copied by spreading, so that even a name like "__proto__" stays a name.
function confirmSave() {
  const name = presetName.value.trim().slice(0, 20);
  if (!name) {
    presetName.focus();
    return;
  }
  const fx = saveKind === 'fx';
  if (ownKey(fx ? FX_BUILTIN : BUILTIN, name)) {
    toast('That name is taken');
    return;
  }
  const values = {};
  for (const k of fx ? FX_KEYS : ENV_KEYS) values[k] = P[k];
  if (fx) {
    writeFxCustom({ ...fxCustom(), [name]: values });
    activeFx = name;
    renderFxPresets();
  } else {
    writeCustom({ ...customPresets(), [name]: values });
    activePreset = name;
    renderPresets();
  }
  closeSave();
  toast('Saved “' + name + '”');
  if (!fx) {
    const chip = Array.from($('#presets').children).find(c => c.dataset.name === name);
    if (chip) chip.scrollIntoView({ block: 'nearest', inline: 'end' });
  }
}

$('#saveCancel').addEventListener('click', closeSave);
$('#saveOk').addEventListener('click', confirmSave);
saveModal.addEventListener('pointerdown', e => { if (e.target === saveModal) closeSave(); });

// The name field keeps its keys: neither the computer keyboard nor the page's
// Escape handler sees them.
presetName.addEventListener('keydown', e => {
  e.stopPropagation();
  if (e.key === 'Enter') confirmSave();
  else if (e.key === 'Escape') closeSave();
});

document.addEventListener('keydown', e => {
  if (e.key !== 'Escape') return;
  closeMenu();
  closeAbout();
});
