// The six themes. The colour tokens go onto the root element's inline style; the
// shapes, light and ambient motion of each theme are style rules keyed on the root's
// data-theme attribute (themes.css). Canvas and generated SVG drawings cannot read
// the tokens, so they take the accent colours from TC.
const THEME_KEY = 'kestrand.tonvale.theme';

// Eight tiny dots of light over the canvas, for the nebula. Each is painted in a tile
// of its own around its centre (a point of the 900 x 600 canvas), not over the whole
// canvas: a repaint then runs each gradient over 64 pixels instead of the page.
const STAR_TILE = 8;
const STARS = [
  ['1.2px', 12, 18, '#fff9'], ['1px', 38, 62, '#fff8'], ['1.4px', 71, 24, '#fffb'],
  ['1px', 86, 71, '#fff8'], ['1px', 55, 90, '#fff7'], ['1.2px', 24, 84, '#fff8'],
  ['1px', 93, 8, '#fff9'], ['1px', 6, 52, '#fff7'],
].map(([size, x, y, colour]) => 'radial-gradient(' + size + ' ' + size + ' at ' + STAR_TILE / 2 + 'px ' + STAR_TILE / 2
  + 'px, ' + colour + ', transparent) ' + (9 * x - STAR_TILE / 2) + 'px ' + (6 * y - STAR_TILE / 2) + 'px / '
  + STAR_TILE + 'px ' + STAR_TILE + 'px no-repeat')
 .join(', ');

// A 160 x 160 tile of fractal noise, for the ember's grain; it repeats at its own size.
const NOISE = 'url("data:image/svg+xml;charset=utf-8,' + encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" width="160" height="160">'
  + '<filter id="n"><feTurbulence type="fractalNoise" baseFrequency=".85" numOctaves="2" stitchTiles="stitch"/></filter>'
  + '<rect width="160" height="160" filter="url(#n)" opacity=".09"/></svg>') + '")';

// In swatch order. A surface field that an entry lacks takes the default of the
// design tokens, which is what "ocean" shows.
const THEMES = {
  ocean: { name: 'Ocean', sw: 'linear-gradient(135deg, #7cc0ff, #2997ff)',
           a: '#2997ff', b: '#7cc0ff', c: '#9ccaff', d: '#0b5fc2', l: '#5aa9ff', ar: '41,151,255', ar2: '124,192,255' },
  glacier: { name: 'Glacier', sw: 'linear-gradient(135deg, #e6fbff, #4fd0ff)',
             a: '#4fd0ff', b: '#c4f1ff', c: '#e0f8ff', d: '#1a8fb8', l: '#7fe0ff', ar: '79,208,255', ar2: '196,241,255',
             bg: '#050d14', panel: '#0a1823', well: '#06111a', well2: '#08151f', pop: '#0c1a26',
             text: '#e8f6fc', muted: '#86a4b5', faint: '#566f7e',
             line: 'rgba(190,235,255,.09)', line2: 'rgba(190,235,255,.16)',
             tex: 'linear-gradient(160deg, rgba(200,245,255,.07), transparent 38%)', glass: 'blur(6px)' },
  nebula: { name: 'Nebula', sw: 'linear-gradient(135deg, #ff7ad9, #7a4dff 55%, #2a1a6e)',
            a: '#a066ff', b: '#d3b3ff', c: '#e3cfff', d: '#5a2bc2', l: '#b98cff', ar: '160,102,255', ar2: '211,179,255',
            bg: '#06040f', panel: '#0e0a1c', well: '#080514', well2: '#0b0719', pop: '#130d26',
            text: '#efeaff', muted: '#9a90b8', faint: '#625a7e',
            line: 'rgba(200,170,255,.08)', line2: 'rgba(200,170,255,.15)',
            // The two glows are clipped, like the canvas's own, to where they are not
            // transparent: from 70 % of their radii on (364 x 182 and 364 x 210 px).
            tex: STARS + ', radial-gradient(520px 260px at 364px 0px, rgba(255,110,210,.13), transparent 70%)'
                 + ' 446px 0px / 454px 182px no-repeat'
                 + ', radial-gradient(520px 300px at 0px 210px, rgba(90,60,255,.18), transparent 70%)'
                 + ' 0px 390px / 364px 210px no-repeat' },
  ember: { name: 'Ember', sw: 'linear-gradient(135deg, #ffb27a, #ff6a2f 55%, #d12a66)',
           a: '#ff7a2f', b: '#ffb27a', c: '#ffd0a8', d: '#b8400f', l: '#ff9a55', ar: '255,122,47', ar2: '255,178,122',
           bg: '#0a0606', panel: '#140d0b', well: '#0b0605', well2: '#100a08', pop: '#1a110e',
           text: '#f6ece6', muted: '#a8928a', faint: '#6e5a53',
           line: 'rgba(255,200,170,.08)', line2: 'rgba(255,200,170,.14)',
           tex: NOISE + ', linear-gradient(135deg, rgba(255,106,47,.10), transparent 45%, rgba(209,42,102,.10))' },
  mint: { name: 'Mint', sw: 'linear-gradient(135deg, #7cf0cd, #1fd6a2)',
          a: '#1fd6a2', b: '#7cf0cd', c: '#aef6dd', d: '#0b8f6c', l: '#4be6bb', ar: '31,214,162', ar2: '124,240,205',
          bg: '#050a09', panel: '#0b1311', well: '#060c0a', well2: '#08100e', pop: '#0e1816',
          text: '#e9f5f1', muted: '#88a39b', faint: '#586f68',
          line: 'rgba(190,255,235,.07)', line2: 'rgba(190,255,235,.13)' },
  glass: { name: 'Glass', sw: 'linear-gradient(135deg, #ffffff, #8d96a3)',
           a: '#e8ecf2', b: '#ffffff', c: '#ffffff', d: '#8d96a3', l: '#cfd5de', ar: '232,236,242', ar2: '255,255,255',
           bg: '#0b0d11', panel: 'rgba(255,255,255,.045)', well: 'rgba(0,0,0,.32)', well2: 'rgba(255,255,255,.04)',
           pop: '#181b21', text: '#f2f4f7', muted: '#98a0ac', faint: '#646b76',
           line: 'rgba(255,255,255,.10)', line2: 'rgba(255,255,255,.17)',
           // Its two glows clipped to where they are not transparent, as the nebula's.
           tex: 'radial-gradient(520px 260px at 135px -60px, rgba(255,255,255,.10), transparent 70%) 0 0 / 499px 122px no-repeat'
                + ', radial-gradient(500px 300px at 350px 210px, rgba(140,160,255,.10), transparent 70%)'
                + ' 550px 390px / 350px 210px no-repeat',
           glass: 'blur(14px)' },
};

// Surface field -> [token, default].
const THEME_SURFACES = {
  bg: ['--bg', '#060708'], panel: ['--panel', '#0d0f12'], well: ['--well', '#08090b'],
  well2: ['--well2', '#0a0c0f'], pop: ['--pop', '#11141a'], text: ['--text', '#eceef2'],
  muted: ['--muted', '#8b919b'], faint: ['--faint', '#5b616b'], line: ['--line', 'rgba(255,255,255,.065)'],
  line2: ['--line-2', 'rgba(255,255,255,.11)'], tex: ['--tex', 'none'], glass: ['--glass', 'none'],
};

const TC = { a: THEMES.ocean.a, b: THEMES.ocean.b, c: THEMES.ocean.c };
let themeId = 'ocean';
let swapTimer = 0;

function applyThemeVars(id) {
  const known = Object.hasOwn(THEMES, id);
  const t = THEMES[known ? id : 'ocean'];
  themeId = known ? id : 'ocean';
  const root = document.documentElement;
  const set = (token, value) => root.style.setProperty(token, value);
  set('--accent', t.a);
  set('--accent-2', t.b);
  set('--accent-3', t.c);
  set('--accent-d', t.d);
  set('--accent-l', t.l);
  set('--ar', t.ar);
  set('--ar2', t.ar2);
  set('--accent-soft', 'rgba(' + t.ar + ',.13)');
  set('--accent-line', 'rgba(' + t.ar + ',.45)');
  for (const [field, [token, fallback]] of Object.entries(THEME_SURFACES))
    set(token, t[field] === undefined ? fallback : t[field]);
  TC.a = t.a;
  TC.b = t.b;
  TC.c = t.c;
  root.setAttribute('data-theme', themeId);
}

function buildThemes() {
  const row = $('#themes');
  row.textContent = '';
  for (const [id, t] of Object.entries(THEMES)) {
    const b = document.createElement('button');
    b.className = 'tsw' + (id === themeId ? ' on' : '');
    b.dataset.t = id;
    b.title = t.name;
    b.setAttribute('aria-label', t.name);
    b.style.background = t.sw;
    row.appendChild(b);
  }
  $('#themeName').textContent = THEMES[themeId].name;
}

function setTheme(id) {
  applyThemeVars(id);
  try {
    localStorage.setItem(THEME_KEY, themeId);
  } catch {
    // Storage refused: the theme still holds for this page's lifetime.
  }
  buildThemes();
  buildMeter();
  drawWave();
  drawRev();
  drawEnv();
  syncControls();
  // Restart the flash even when it is still running (the same theme chosen again).
  const canvas = $('#app');
  canvas.classList.remove('swap');
  void canvas.offsetWidth;
  canvas.classList.add('swap');
  clearTimeout(swapTimer);
  swapTimer = setTimeout(() => canvas.classList.remove('swap'), 850);
}

$('#themes').addEventListener('click', e => {
  const sw = e.target.closest('.tsw');
  if (sw) setTheme(sw.dataset.t);
});

// Before anything is drawn, so that the page never shows in the wrong colours.
(() => {
  let stored = null;
  try {
    stored = localStorage.getItem(THEME_KEY);
  } catch {
    stored = null;
  }
  applyThemeVars(stored || 'ocean');
})();
