// Runs once, after every piece of the page is defined (the stored theme is already
// applied). The page sends no parameter at start-up: its initial P only bridges the
// moments before the first "state".
buildKnobs();
if (B) B.addEventListener('state', applyState);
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

new ResizeObserver(() => sizeCanvases()).observe($('#wrap'));

// Per display frame only the playhead, the envelope dot and the level bars move.
function frame(t) {
  requestAnimationFrame(frame);
  drawPlayhead();
  updateDot();
  drawEq(t || 0);
}
requestAnimationFrame(frame);

// A new page has no peaks and no news item: ask for both again.
send('ready');
