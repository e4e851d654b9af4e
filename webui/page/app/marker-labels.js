// The time labels at the markers' feet. Each takes the first place, in its order of
// preference, that lies inside the wave area and crosses neither marker line: a
// wider face than the page's own (DejaVu, where the page's faces are missing) or a
// narrow region would otherwise push a label under a line or out of the area. When
// both labels end up side by side in the same gap, the end label moves up a row.
const LABEL_GAP = 5; // design px between a line's centre and its label

function placeMarkerLabels(s, e) {
  const width = wrap.clientWidth;
  const xs = s * width, xe = e * width;
  const labels = [$('#thSLbl'), $('#thELbl')];
  const [ws, we] = labels.map(l => l.offsetWidth);
  const clear = (at, w) => at >= 0 && at + w <= width && [xs, xe].every(x => at + w <= x - 1 || at >= x + 1);
  const apart = (a, wa, b, wb) => a + wa <= b || b + wb <= a;
  const startAt = [xs + LABEL_GAP, xs - LABEL_GAP - ws, xe + LABEL_GAP].find(at => clear(at, ws)) ?? xs + LABEL_GAP;
  const endPlaces = [xe - LABEL_GAP - we, xe + LABEL_GAP, xs - LABEL_GAP - we];
  const endAt = endPlaces.find(at => clear(at, we) && apart(at, we, startAt, ws))
             ?? endPlaces.find(at => clear(at, we)) ?? xe - LABEL_GAP - we;
  // Each label sits in its own marker, whose box starts 1 px left of the line's centre.
  labels[0].style.left = startAt - (xs - 1) + 'px';
  labels[1].style.left = endAt - (xe - 1) + 'px';
  labels[1].style.right = 'auto';
  labels[1].classList.toggle('up', !apart(endAt, we, startAt, ws));
}
