// The settings menu under the gear. Display rows keep it open; actions close it.
const SIZES = [0.75, 1, 1.25, 1.5];
// The page never learns the window's real size, so every load starts at 100 %.
let sizeIdx = 1;

const menu = $('#menu');
const gear = $('#gear');

function closeMenu() {
  menu.hidden = true;
  gear.classList.remove('open');
}

gear.addEventListener('click', e => {
  e.stopPropagation();
  menu.hidden = !menu.hidden;
  gear.classList.toggle('open', !menu.hidden);
});

// A press elsewhere closes the menu and still does its own work.
document.addEventListener('pointerdown', e => {
  if (!menu.hidden && !menu.contains(e.target) && !gear.contains(e.target)) closeMenu();
}, true);

$('#miNames').addEventListener('click', () => {
  setNaming(on(P.stdNames) ? 'fl' : 'std');
  syncControls();
});

$('#miFold').addEventListener('click', () => {
  setParam('foldRoot', on(P.foldRoot) ? 0 : 1);
  syncControls();
  toast(on(P.foldRoot) ? 'Root kept in octave 4' : 'Root at the recorded octave');
});

$('#miSize').addEventListener('click', () => {
  sizeIdx = (sizeIdx + 1) % SIZES.length;
  $('#miSizeV').textContent = Math.round(SIZES[sizeIdx] * 100) + '%';
  send('resizeTo', { scale: SIZES[sizeIdx] });
});

$('#miReset').addEventListener('click', () => {
  send('resetAll');
  closeMenu();
  toast('Settings reset');
});

$('#miDemo').addEventListener('click', () => {
  send('demo');
  closeMenu();
});

$('#miWeb').addEventListener('click', () => {
  send('openUrl');
  closeMenu();
});

$('#miAbout').addEventListener('click', () => {
  closeMenu();
  $('#aboutModal').hidden = false;
});
