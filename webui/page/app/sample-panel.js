// Stand-in until the sample panel is built: the length line only.
function sizeCanvases() {}
function drawWave() {}
function renderRange() {}
function drawPlayhead() {}
function renderMeta() {
  $('#meta').textContent = S.loaded ? fmtMs(S.duration * 1000) : '';
}
