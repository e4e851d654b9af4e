// Outer box shadows drawn once as pictures. The web view paints in software, where a
// blurred box shadow is blurred again at every repaint that touches it: the panels' and
// the black keys' shadows cost more than ten milliseconds at each repaint behind the
// panels, which a theme's ambient motion makes every second. A picture is only copied.

// The picture, w x h design pixels at `scale` picture pixels each, of the shadows that
// the rounded boxes [x, y, width, height] cast: each { dy, blur, colour, radii } as the
// box shadow 0 dy blur colour of boxes with those corner radii, the first lowest (a box
// shadow list gives its first shadow on top). Like a box shadow it lies outside the boxes
// only: the shapes are filled beside the picture and cast their shadows onto it, then
// their own boxes are cleared. As the CSS value of a PNG picture.
function boxShadowPicture(w, h, boxes, shadows, scale) {
  const canvas = document.createElement('canvas');
  canvas.width = Math.ceil(w * scale);
  canvas.height = Math.ceil(h * scale);
  const g = canvas.getContext('2d');
  g.scale(scale, scale);
  const aside = w + 50;
  g.fillStyle = '#000';
  for (const shadow of shadows) {
    // A shadow's offset and blur are in the picture's own pixels, whatever the scale; the
    // blur of both a canvas shadow and a box shadow is a Gaussian of half its length.
    g.shadowColor = shadow.colour;
    g.shadowBlur = shadow.blur * scale;
    g.shadowOffsetX = -aside * scale;
    g.shadowOffsetY = shadow.dy * scale;
    for (const [x, y, bw, bh] of boxes) {
      g.beginPath();
      g.roundRect(x + aside, y, bw, bh, shadow.radii);
      g.fill();
    }
  }
  g.shadowColor = 'transparent';
  g.globalCompositeOperation = 'destination-out';
  for (const [x, y, bw, bh] of boxes) {
    g.beginPath();
    g.roundRect(x, y, bw, bh, shadows[0].radii);
    g.fill();
  }
  const png = canvas.toDataURL('image/png');
  return 'url("data:image/png;base64,' + png.slice(png.indexOf(',') + 1) + '")';
}

// How far shadows reach beyond their box: the offset and three standard deviations of
// the blur of the one that reaches furthest, past which it is under 1/255.
function shadowReach(shadows) {
  return Math.max(...shadows.map(s => Math.ceil(1.5 * s.blur + Math.abs(s.dy)) + 1));
}
