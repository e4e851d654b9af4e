// Stand-in until the themes are built: the page keeps the default tokens.
function buildThemes() {}
// The default theme's accents, for the drawings that cannot read the design tokens.
const TC = { a: '#2997ff', b: '#7cc0ff', c: '#9ccaff' };
