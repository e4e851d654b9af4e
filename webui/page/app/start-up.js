// Runs once, after every piece of the page is defined (the stored theme is already
// applied). The page sends no parameter at start-up: its initial P only bridges the
// moments before the first "state".
buildKnobs();
// A state can set a voice sounding, or move what the display frames draw.
if (B) B.addEventListener('state', state => {
  applyState(state);
  wakeFrames();
});
window.addEventListener('resize', fit);

buildThemes();
fit();
buildMeter();
drawEnv();
renderPresets();
renderFxPresets();
setOct(0);
renderTune();
renderMeta();
renderRange();
syncControls();

// Per display frame only the playhead, the envelope dot and the level bars move, and
// only while a voice sounds or the bars fall back to rest; each of them writes only
// what changed. Yet a page that asks for every frame costs the web view's software
// painting a few percent of a core even when nothing is drawn, so the frames stop at
// rest, and whatever can change what they draw starts them again: a state, input,
// a new size.
let framesRunning = false;
function frame(t) {
  drawPlayhead();
  updateDot();
  drawEq(t || 0);
  framesRunning = SNAP.stage >= 0 || SNAP.playPos >= 0 || !eqAtRest();
  if (framesRunning) requestAnimationFrame(frame);
}
function wakeFrames() {
  if (framesRunning) return;
  framesRunning = true;
  requestAnimationFrame(frame);
}
for (const type of ['pointerdown', 'pointermove', 'pointerup', 'keydown', 'keyup', 'wheel', 'resize']) {
  window.addEventListener(type, wakeFrames, { capture: true, passive: true });
}
new ResizeObserver(() => {
  sizeCanvases();
  wakeFrames();
}).observe($('#wrap'));
wakeFrames();
startAmbient();

// A new page has no peaks and no news item: ask for both again.
send('ready');
