// Stand-in until the themes are built: the page keeps the default tokens.
function buildThemes() {}
