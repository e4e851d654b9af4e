// The header: the brand opens the maker's home page, the level bars follow the
// newest voice, and the gear opens the settings menu.
let eqLevel = 0;
// The values last written to each bar (the style reads them back normalised).
const eqShown = [];

$('#brand').addEventListener('click', () => send('openUrl'));

// Below this the bars show their resting values.
const EQ_REST = 0.0005;

// Fallen bars need no more frames (rising ones have a sounding voice).
const eqAtRest = () => eqLevel < EQ_REST;

// Rises fast and falls by 8 % a frame; each bar wobbles on its own phase.
function drawEq(t) {
  const target = SNAP.stage < 0 ? 0 : on(P.adsrOn) ? SNAP.level : 1;
  if (target > eqLevel) eqLevel += (target - eqLevel) / 2;
  else eqLevel *= 0.92;

  const opacity = (0.4 + 0.6 * clamp(1.4 * eqLevel, 0, 1)).toFixed(2);
  Array.from($('#eq').children).forEach((bar, i) => {
    const wobble = 0.55 + 0.45 * Math.abs(Math.sin(t / 140 + 1.7 * i));
    const transform = 'scaleY(' + (0.18 + 0.82 * clamp(eqLevel * wobble, 0, 1)).toFixed(3) + ')';
    // Resting bars keep their values: writing them again would repaint the header.
    const shown = transform + opacity;
    if (eqShown[i] === shown) return;
    eqShown[i] = shown;
    bar.style.transform = transform;
    bar.style.opacity = opacity;
  });
}
