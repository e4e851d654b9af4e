// A face wider than the page's own (DejaVu, where the page's faces are missing) runs
// the info line's usual values past its box. The line then closes up a little first;
// only what still does not fit is cut, each item with an ellipsis (see .meta).
const META_GAP = 5; // design px between items, as .meta span + span has it

function fitInfoLine(meta) {
  meta.classList.remove('tight');
  const items = [...meta.children];
  const natural = items.reduce((w, item, i) => w + item.scrollWidth + (i ? META_GAP : 0), 0);
  meta.classList.toggle('tight', items.length > 0 && natural > meta.clientWidth);
}
