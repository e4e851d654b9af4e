// The document's frame: the scaled design canvas, reduced motion, the design tokens,
// and a page that stands on its own (no outside requests, works without the bridge).

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, stateSnapshot } from './harness.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function canvasBox(session) {
  return session.page.evaluate(() => {
    const app = document.getElementById('app');
    const r = app.getBoundingClientRect();
    return { transform: app.style.transform, left: app.style.left, top: app.style.top,
             x: r.x, y: r.y, width: r.width, height: r.height };
  });
}

function assertCanvas(box, { z, left, top }) {
  const scale = /^scale\(([^)]+)\)$/.exec(box.transform);
  assert.ok(scale && Math.abs(Number(scale[1]) - z) < 1e-5, `transform ${box.transform}`);
  assert.match(box.left, /px$/);
  assert.match(box.top, /px$/);
  assert.ok(Math.abs(parseFloat(box.left) - left) < 1e-6 && Math.abs(parseFloat(box.top) - top) < 1e-6,
            `offsets ${box.left}, ${box.top}`);
  // On screen: scaled about its top left corner, then moved by the offsets.
  assert.ok(Math.abs(box.x - left) < 0.01 && Math.abs(box.y - top) < 0.01, `at ${box.x}, ${box.y}`);
  assert.ok(Math.abs(box.width - 900 * z) < 0.01 && Math.abs(box.height - 600 * z) < 0.01,
            `size ${box.width} x ${box.height}`);
}

const WINDOWS = [
  { name: 'the largest window', width: 1350, height: 900, z: 1.5, left: 0, top: 0 },
  { name: 'a window wider than 3:2', width: 1000, height: 600, z: 1, left: 50, top: 0 },
  { name: 'a window taller than wide', width: 600, height: 900, z: 600 / 900, left: 0, top: 250 },
  { name: 'the smallest window', width: 600, height: 400, z: 600 / 900, left: 0, top: 0 },
];

describe('fit() scales the 900 x 600 canvas to the window', () => {
  for (const w of WINDOWS) {
    test(`at start-up in ${w.name} (${w.width} x ${w.height})`, async () => {
      const session = await openPage(browser, { viewport: { width: w.width, height: w.height } });
      try {
        assertCanvas(await canvasBox(session), w);
      } finally {
        await session.close();
      }
    });
  }

  test('again on every resize of the window', async () => {
    const session = await openPage(browser, { viewport: { width: 900, height: 600 } });
    try {
      assertCanvas(await canvasBox(session), { z: 1, left: 0, top: 0 });
      for (const w of WINDOWS) {
        await session.page.setViewportSize({ width: w.width, height: w.height });
        // Two windows of the list share a width, so wait for the whole placement.
        await session.page.waitForFunction(({ x, y, width }) => {
          const r = document.getElementById('app').getBoundingClientRect();
          return Math.abs(r.x - x) < 0.01 && Math.abs(r.y - y) < 0.01 && Math.abs(r.width - width) < 0.01;
        }, { x: w.left, y: w.top, width: 900 * w.z }, { timeout: 5000 });
        assertCanvas(await canvasBox(session), w);
      }
    } finally {
      await session.close();
    }
  });
});

// Every running animation and transition, and every element or pseudo-element whose
// style would animate or transition.
async function motion(page) {
  return page.evaluate(() => {
    const running = document.getAnimations().map(a => a.animationName || a.transitionProperty || a.constructor.name);
    const styled = [];
    for (const el of document.querySelectorAll('*')) {
      for (const pseudo of [null, '::before', '::after']) {
        const cs = getComputedStyle(el, pseudo);
        const moves = cs.animationName !== 'none'
                   || cs.transitionDuration.split(',').some(d => parseFloat(d) > 0);
        if (moves) styled.push((el.id || el.className || el.tagName) + (pseudo || ''));
      }
    }
    return { running, styled };
  });
}

// The news dot's pulsing ring (transform and opacity) at a few moments 300 ms apart.
async function ringLooks(page, count) {
  const looks = new Set();
  for (let i = 0; i < count; i++) {
    looks.add(await page.$eval('#newsDot', d => {
      const cs = getComputedStyle(d, '::after');
      return (cs.transform === 'matrix(1, 0, 0, 1, 0, 0)' ? 'none' : cs.transform) + ' ' + cs.opacity;
    }));
    await page.waitForTimeout(300);
  }
  return looks;
}

async function showNewsAndPlayANote(session) {
  await session.deliver('news', { id: 'n1', tag: 'NEWS', title: 'Hello', body: 'Body', url: '' });
  await session.deliver('state', stateSnapshot({}, { snap: { stage: 0, frac: 0, level: 0.2, playPos: 0.1 } }));
  await session.page.hover('#openBtn');
}

describe('reduced motion', () => {
  test('without the request the canvas fades in and the news dot pulses', async () => {
    const session = await openPage(browser);
    try {
      await showNewsAndPlayANote(session);
      const { styled } = await motion(session.page);
      for (const el of ['app', 'newsCard', 'openBtn', 'glow'])
        assert.ok(styled.includes(el), `${el} not in ${styled}`);
      assert.ok((await ringLooks(session.page, 4)).size > 1, 'the news dot stood still');
    } finally {
      await session.close();
    }
  });

  test('when asked for, nothing animates or transitions, even on a note, news or hover', async () => {
    const session = await openPage(browser, { reducedMotion: 'reduce' });
    try {
      await showNewsAndPlayANote(session);
      assert.deepEqual(await motion(session.page), { running: [], styled: [] });
      assert.deepEqual([...await ringLooks(session.page, 4)], ['none 1']);
      // The glow flash of the note is skipped straight to its end.
      assert.equal(await session.page.$eval('#glow', g => getComputedStyle(g).opacity), '0');
    } finally {
      await session.close();
    }
  });
});

test('the design tokens hold the default theme', async () => {
  const TOKENS = {
    '--bg': '#060708', '--panel': '#0d0f12', '--line': 'rgba(255,255,255,.065)',
    '--line-2': 'rgba(255,255,255,.11)', '--text': '#eceef2', '--muted': '#8b919b', '--faint': '#5b616b',
    '--accent': '#2997ff', '--accent-2': '#7cc0ff', '--accent-3': '#9ccaff', '--accent-d': '#0b5fc2',
    '--accent-l': '#5aa9ff', '--ar': '41,151,255', '--ar2': '124,192,255',
    '--accent-soft': 'rgba(41,151,255,.13)', '--accent-line': 'rgba(41,151,255,.45)',
    '--well': '#08090b', '--well2': '#0a0c0f', '--pop': '#11141a', '--tex': 'none', '--glass': 'none',
    '--ok': '#7fd1a0', '--warn': '#f0a36b',
    '--sans': "'Inter Tight','Inter','Segoe UI Variable Text','Segoe UI',-apple-system,'SF Pro Text','Helvetica Neue',system-ui,sans-serif",
    '--mono': "'JetBrains Mono','Cascadia Mono',Consolas,'SF Mono',Menlo,monospace",
  };
  const session = await openPage(browser);
  try {
    const actual = await session.page.evaluate(names => {
      const cs = getComputedStyle(document.documentElement);
      return Object.fromEntries(names.map(n => [n, cs.getPropertyValue(n).trim().replace(/\s*,\s*/g, ',').replace(/"/g, "'")]));
    }, Object.keys(TOKENS));
    assert.deepEqual(actual, TOKENS);
  } finally {
    await session.close();
  }
});

test('the canvas and its panels keep their design sizes', async () => {
  const session = await openPage(browser, { viewport: { width: 1350, height: 900 } });
  try {
    const sizes = await session.page.evaluate(() => Object.fromEntries(
      ['.top', '.p-sample', '.p-root', '.p-env', '.p-voice', '.p-fx', '.p-keys'].map(sel => {
        const el = document.querySelector(sel);
        return [sel, [el.offsetWidth, el.offsetHeight]];
      })));
    assert.deepEqual(sizes, {
      '.top': [880, 36], '.p-sample': [590, 200], '.p-root': [282, 200], '.p-env': [336, 196],
      '.p-voice': [190, 196], '.p-fx': [338, 196], '.p-keys': [880, 116],
    });
  } finally {
    await session.close();
  }
});

// A select left to the platform is drawn by it: WebKitGTK paints a light native box
// that ignores the page's colours. The page draws its own, arrow included (pill-shaped,
// as every control of the effects panel is).
test('the effect preset chooser is drawn by the page as a dark 22 px box', async () => {
  const session = await openPage(browser);
  try {
    const look = await session.page.$eval('#fxPreset', el => {
      const cs = getComputedStyle(el);
      return { appearance: cs.appearance, height: el.offsetHeight, background: cs.backgroundColor,
               arrow: cs.backgroundImage.includes('linear-gradient'), border: cs.borderTopColor,
               radius: cs.borderTopLeftRadius, size: cs.fontSize, color: cs.color };
    });
    assert.deepEqual(look, { appearance: 'none', height: 22, background: 'rgb(10, 12, 15)', arrow: true,
                             border: 'rgba(255, 255, 255, 0.11)', radius: '999px', size: '10.5px',
                             color: 'rgb(236, 238, 242)' });
  } finally {
    await session.close();
  }
});

describe('a right-click', () => {
  // Whether the browser's menu would open: the page's own handlers run first, a window
  // listener then sees the event as the browser does.
  async function menuAllowedAt(session, selector) {
    const box = await session.page.evaluate(sel => {
      const r = document.querySelector(sel).getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }, selector);
    await session.page.evaluate(() => {
      window.__menus = [];
      window.addEventListener('contextmenu', ev => window.__menus.push(!ev.defaultPrevented));
    });
    await session.page.mouse.click(box.x, box.y, { button: 'right' });
    return session.page.evaluate(() => window.__menus);
  }

  const PLACES = [
    { name: 'the waveform', selector: '#wrap', menu: false },
    { name: 'a knob', selector: '[data-k="volume"] .kn-dial', menu: false },
    { name: 'a piano key', selector: '#piano .wk[data-note="60"]', menu: false },
    { name: 'the preset-name field', selector: '#presetName', open: '#savePreset', menu: true },
  ];
  for (const c of PLACES) {
    test(`on ${c.name} ${c.menu ? 'keeps the text field\'s menu' : 'opens no browser menu'}`, async () => {
      const session = await openPage(browser);
      try {
        if (c.open) await session.page.click(c.open);
        assert.deepEqual(await menuAllowedAt(session, c.selector), [c.menu]);
      } finally {
        await session.close();
      }
    });
  }
});

describe('the page stands on its own', () => {
  test('it asks for nothing besides itself and raises no script error', async () => {
    const session = await openPage(browser);
    try {
      await showNewsAndPlayANote(session);
      assert.deepEqual(session.requests, []);
      assert.deepEqual(session.errors, []);
    } finally {
      await session.close();
    }
  });

  test('without the native bridge it runs on its initial model', async () => {
    const session = await openPage(browser, { native: false });
    try {
      const view = await session.page.evaluate(() => ({
        bridge: typeof window.__JUCE__,
        fileName: document.getElementById('fileName').textContent,
        clearDisabled: document.getElementById('clearBtn').disabled,
        bpm: document.getElementById('bpmPill').textContent,
        newsHidden: document.getElementById('news').hidden,
        transform: document.getElementById('app').style.transform,
      }));
      assert.deepEqual(view, { bridge: 'undefined', fileName: 'No sample', clearDisabled: true, bpm: '— BPM',
                               newsHidden: true, transform: 'scale(1)' });
      assert.deepEqual(session.errors, []);
    } finally {
      await session.close();
    }
  });

  test('its scripts put nothing into the global scope', async () => {
    const withPage = await openPage(browser);
    const blank = await browser.newPage();
    try {
      const pageGlobals = await withPage.page.evaluate(() => Object.keys(window));
      const blankGlobals = new Set(await blank.evaluate(() => Object.keys(window)));
      const added = pageGlobals.filter(k => !blankGlobals.has(k) && k !== '__JUCE__');
      assert.deepEqual(added, []);
    } finally {
      await blank.close();
      await withPage.close();
    }
  });
});
