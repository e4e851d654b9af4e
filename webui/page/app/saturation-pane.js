// The saturation pane: six mode tiles, drive and the level match. syncControls marks
// the mode and writes its name and description.
const SAT = [
  { name: 'Soft', desc: 'Gentle rounding. Warms and thickens without bite.',
    icon: 'M3 13 C11 13 11 3 19 3 S27 3 27 3' },
  { name: 'Tube', desc: 'Lopsided curve. Even harmonics, a fat valve feel.',
    icon: 'M3 14 C9 14 12 8 16 7 C20 6 22 3 27 3' },
  { name: 'Hard', desc: 'Flat-topped clipping. Loud, forward and aggressive.',
    icon: 'M3 13 L3 13 L10 13 L14 3 L27 3' },
  { name: 'Fold', desc: 'Peaks bend back on themselves. Metallic and bright.',
    icon: 'M3 13 C8 13 10 3 14 3 C18 3 19 11 23 11 C26 11 26 7 27 6' },
  { name: 'Bits', desc: 'Fewer bits per sample. Grainy, crunchy lo-fi.',
    icon: 'M3 14 L3 12 L9 12 L9 9 L15 9 L15 6 L21 6 L21 3 L27 3' },
  { name: 'Rate', desc: 'Fewer samples per second. Aliasing, old-sampler grit.',
    icon: 'M3 13 L7 13 L7 8 L12 8 L12 12 L17 12 L17 4 L22 4 L22 9 L27 9' },
];

{
  const tiles = $('#satMode');
  SAT.forEach((mode, i) => {
    const b = document.createElement('button');
    b.className = 'tile';
    b.dataset.v = String(i);
    b.innerHTML = '<svg viewBox="0 0 30 17" aria-hidden="true"><path d="' + mode.icon + '"/></svg><span>' + mode.name + '</span>';
    tiles.appendChild(b);
  });
  tiles.addEventListener('click', e => {
    const tile = e.target.closest('.tile');
    if (!tile) return;
    setParam('satMode', Number(tile.dataset.v));
    syncControls();
  });
}
