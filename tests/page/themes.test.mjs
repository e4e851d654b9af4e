// The themes: the stored theme at start-up, the tokens a theme writes (and takes back),
// the swatches, the redrawing and the flash of a change, and the ambient motion.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, stateSnapshot, withBrowser } from './harness.mjs';
import { deliverLoaded } from './panel-helpers.mjs';

const pages = withBrowser();

const THEME_KEY = 'kestrand.tonvale.theme';
const IDS = ['ocean', 'glacier', 'nebula', 'ember', 'mint', 'glass'];

const SURFACE_DEFAULTS = {
  '--bg': '#060708', '--panel': '#0d0f12', '--well': '#08090b', '--well2': '#0a0c0f', '--pop': '#11141a',
  '--text': '#eceef2', '--muted': '#8b919b', '--faint': '#5b616b', '--line': 'rgba(255,255,255,.065)',
  '--line-2': 'rgba(255,255,255,.11)', '--tex': 'none', '--glass': 'none',
};

const withPage = (options, fn) => pages.run(options, fn);

// Opens the page with a value already stored under the theme key (or none).
async function openWithStored(session, value) {
  await session.page.evaluate(([k, v]) => (v === null ? localStorage.removeItem(k) : localStorage.setItem(k, v)),
                              [THEME_KEY, value]);
  await session.page.reload();
}

const applied = page => page.evaluate(names => {
  const root = document.documentElement;
  return { theme: root.getAttribute('data-theme'),
           tokens: Object.fromEntries(names.map(n => [n, root.style.getPropertyValue(n)])) };
}, ['--accent', '--accent-2', '--accent-soft', '--accent-line', '--ar', ...Object.keys(SURFACE_DEFAULTS)]);

const stored = page => page.evaluate(k => localStorage.getItem(k), THEME_KEY);

async function chooseTheme(page, id) {
  if (await page.$eval('#menu', m => m.hidden)) await page.click('#gear');
  await page.click(`#themes .tsw[data-t="${id}"]`);
}

describe('the theme at start-up', () => {
  test('a stored "ember" opens in ember, with the noise texture and the heat glow under each panel', async () => {
    await withPage({}, async session => {
      const { page } = session;
      await openWithStored(session, 'ember');
      const a = await applied(page);
      assert.equal(a.theme, 'ember');
      assert.equal(a.tokens['--accent'], '#ff7a2f');
      assert.equal(a.tokens['--bg'], '#0a0606');
      assert.match(a.tokens['--tex'], /^url\("data:image\/svg\+xml;charset=utf-8,.*feTurbulence.*"\), linear-gradient/);
      // The texture is really painted: the canvas's first background layer is the tile.
      assert.match(await page.$eval('#app', el => getComputedStyle(el).backgroundImage), /^url\("data:image\/svg\+xml/);
      const glows = await page.$$eval('.panel', ps => ps.map(p => {
        const cs = getComputedStyle(p, '::after');
        return cs.content + ' ' + cs.height + ' ' + cs.pointerEvents;
      }));
      assert.ok(glows.length >= 6 && glows.every(g => g === '"" 26px none'), glows.join('; '));
      assert.equal(await page.$eval('#themeName', el => el.textContent), 'Ember');
    });
  });

  test('no stored theme, an unknown one, or a storage that throws: ocean, and an unknown value stays stored', async () => {
    await withPage({}, async session => {
      await openWithStored(session, null);
      assert.equal((await applied(session.page)).theme, 'ocean');
      await openWithStored(session, 'sepia');
      const a = await applied(session.page);
      assert.equal(a.theme, 'ocean');
      assert.equal(a.tokens['--accent'], '#2997ff');
      assert.equal(await stored(session.page), 'sepia');
    });
    const session = await openPage(pages.browser);
    try {
      await session.context.addInitScript(() => {
        Object.defineProperty(window, 'localStorage', { get() { throw new Error('storage is forbidden'); } });
      });
      await session.page.reload();
      assert.equal((await applied(session.page)).theme, 'ocean');
      // Choosing still works for the page's lifetime.
      await chooseTheme(session.page, 'mint');
      assert.equal((await applied(session.page)).theme, 'mint');
      assert.deepEqual(session.errors.map(String), []);
    } finally {
      await session.close();
    }
  });
});

describe('choosing a theme', () => {
  test('the swatches: one per theme in order, the current one marked; a click keeps the menu open', async () => {
    await withPage({}, async ({ page }) => {
      await page.click('#gear');
      const swatches = () => page.$$eval('#themes .tsw', ts => ts.map(t => [t.dataset.t, t.title, t.classList.contains('on')]));
      assert.deepEqual(await swatches(), IDS.map((id, i) => [id, id[0].toUpperCase() + id.slice(1), i === 0]));
      await page.click('#themes .tsw[data-t="nebula"]');
      assert.deepEqual((await swatches()).map(s => s[2]), IDS.map(id => id === 'nebula'));
      assert.equal(await page.$eval('#themeName', el => el.textContent), 'Nebula');
      assert.equal(await page.$eval('#menu', m => m.hidden), false);
    });
  });

  test('mint after glass restores every surface default, the frosting included, and is stored', async () => {
    await withPage({}, async ({ page }) => {
      await chooseTheme(page, 'glass');
      const glass = await applied(page);
      assert.equal(glass.tokens['--glass'], 'blur(14px)');
      assert.equal(await page.$eval('.p-fx', p => getComputedStyle(p).backdropFilter), 'blur(14px)');
      await chooseTheme(page, 'mint');
      const mint = await applied(page);
      assert.deepEqual(mint, {
        theme: 'mint',
        tokens: { '--accent': '#1fd6a2', '--accent-2': '#7cf0cd', '--accent-soft': 'rgba(31,214,162,.13)',
                  '--accent-line': 'rgba(31,214,162,.45)', '--ar': '31,214,162', ...SURFACE_DEFAULTS,
                  '--bg': '#050a09', '--panel': '#0b1311', '--well': '#060c0a', '--well2': '#08100e', '--pop': '#0e1816',
                  '--text': '#e9f5f1', '--muted': '#88a39b', '--faint': '#586f68',
                  '--line': 'rgba(190,255,235,.07)', '--line-2': 'rgba(190,255,235,.13)' },
      });
      assert.equal(await page.$eval('.p-fx', p => getComputedStyle(p).backdropFilter), 'none');
      assert.equal(await stored(page), 'mint');
      await chooseTheme(page, 'ocean');
      assert.deepEqual((await applied(page)).tokens, { '--accent': '#2997ff', '--accent-2': '#7cc0ff',
        '--accent-soft': 'rgba(41,151,255,.13)', '--accent-line': 'rgba(41,151,255,.45)', '--ar': '41,151,255',
        ...SURFACE_DEFAULTS });
    });
  });

  test('the drawings take the new accent at once', async () => {
    await withPage({}, async session => {
      const { page } = session;
      await session.deliver('state', stateSnapshot({ revOn: 1 }));
      const stops = () => page.$$eval('#revViz #rvg stop', ss => ss.map(s => s.getAttribute('stop-color')));
      const band = () => page.$eval('#revViz rect:nth-of-type(2)', () =>
        [...document.querySelectorAll('#revViz > rect')].map(r => r.getAttribute('fill'))[1]);
      assert.deepEqual(await stops(), ['#7cc0ff', '#2997ff']);
      assert.equal(await band(), '#2997ff');
      await chooseTheme(page, 'ember');
      assert.deepEqual(await stops(), ['#ffb27a', '#ff7a2f']);
      assert.equal(await band(), '#ff7a2f');
    });
  });

  test('the tuning meter, the waveform and the envelope take the new accent at once', async () => {
    await withPage({}, async session => {
      const { page } = session;
      await deliverLoaded(session);
      const drawn = () => page.evaluate(() => {
        const wave = document.getElementById('wave');
        const [r, g, b] = wave.getContext('2d').getImageData(Math.floor(wave.width / 2), Math.floor(wave.height / 2), 1, 1).data;
        return {
          meter: document.querySelector('#meterSvg line:nth-child(6)').getAttribute('stroke'),
          wave: [r, g, b],
          envelope: getComputedStyle(document.querySelector('#env .stroke')).stroke,
          envelopeFill: getComputedStyle(document.querySelector('#env .g0')).stopColor,
        };
      });
      // The waveform's middle row is the accent, give or take the gradient's steps.
      const check = async (hex, rgb) => {
        const d = await drawn();
        assert.deepEqual([d.meter, d.envelope, d.envelopeFill], [hex, `rgb(${rgb.join(', ')})`, `rgb(${rgb.join(', ')})`]);
        assert.ok(d.wave.every((v, i) => Math.abs(v - rgb[i]) <= 4), `waveform ${d.wave}, accent ${rgb}`);
      };
      await check('#2997ff', [41, 151, 255]);
      await chooseTheme(page, 'ember');
      await check('#ff7a2f', [255, 122, 47]);
    });
  });

  test('every choice plays the swap flash, the current theme chosen again too', async () => {
    await withPage({}, async ({ page }) => {
      const flashes = () => page.evaluate(() => document.getAnimations()
        .filter(a => a.animationName === 'themeSwap' && a.playState === 'running').length);
      await chooseTheme(page, 'glacier');
      assert.equal(await flashes(), 1);
      await page.waitForFunction(() => !document.getElementById('app').classList.contains('swap'), null, { timeout: 2000 });
      assert.equal(await flashes(), 0);
      await chooseTheme(page, 'glacier');
      assert.equal(await page.$eval('#app', a => a.classList.contains('swap')), true);
      assert.equal(await flashes(), 1);
    });
  });

  // The flash moves only the filter, so the canvas stays fully opaque throughout: in
  // particular when the class goes again and the fade-in on load must not replay.
  test('the canvas stays opaque from the click until 1.5 s after it, and the flash ends', async () => {
    await withPage({}, async ({ page }) => {
      await page.waitForFunction(() => document.getAnimations().every(a => a.animationName !== 'appIn' || a.playState === 'finished'));
      await page.click('#gear');
      const samples = await page.evaluate(() => new Promise(resolve => {
        const app = document.getElementById('app');
        const out = [];
        const t0 = performance.now();
        const sample = () => {
          const cs = getComputedStyle(app);
          out.push({ t: Math.round(performance.now() - t0), opacity: Number(cs.opacity), filter: cs.filter });
        };
        document.querySelector('#themes .tsw[data-t="ember"]').click();
        sample();
        const step = () => {
          sample();
          if (performance.now() - t0 < 1500) requestAnimationFrame(step);
          else resolve(out);
        };
        requestAnimationFrame(step);
      }));
      assert.match(samples[0].filter, /brightness/);
      assert.ok(samples.length > 40, `${samples.length} samples`);
      const dips = samples.filter(s => s.opacity < 1);
      assert.deepEqual(dips, [], 'the canvas faded');
      const end = samples[samples.length - 1];
      assert.deepEqual([end.opacity, end.filter], [1, 'none']);
    });
  });
});

// What the ambient motion moves, as the page shows it: the nebula's breathing panels,
// its clouds and its brand glow, the ember's heat, the mint's aurora and the note's glow.
const ambientLook = page => page.evaluate(() => {
  const cs = (sel, pseudo) => getComputedStyle(document.querySelector(sel), pseudo);
  return { rim: cs('.p-root').boxShadow, halo: cs('.p-root', '::before').backgroundImage, kind: cs('.brand .b-kind').textShadow, drift: cs('#app', '::before').inset,
           aurora: cs('#app', '::before').backgroundPosition, heat: cs('.p-root', '::after').opacity,
           turn: cs('#noteBig', '::before').transform };
});

// Each look of a theme at every quarter second of the page's clock, from a whole second on.
async function ambientRun(session, id, seconds) {
  await chooseTheme(session.page, id);
  await session.page.clock.runFor(1000 - (await session.page.evaluate(() => performance.now())) % 1000);
  const looks = [];
  for (let t = 0; t < seconds * 4; t++) {
    looks.push(await ambientLook(session.page));
    await session.page.clock.runFor(250);
  }
  return looks;
}

// A shadow's alpha and blur; alpha as the browser keeps it, in 1/255.
const glowOf = shadow => {
  const m = /rgba\([^)]*, ([\d.]+)\) 0px 0px ([\d.]+)px/.exec(shadow) || /rgba\([^)]*, ([\d.]+)\)/.exec(shadow);
  return [Number(m[1]), Number(m[2] || 0)];
};
const near = (a, b) => Math.abs(a - b) <= 0.005;

// The canvas's attributes through which the ambient clock steps the themes' curves.
const AMBIENT_ATTRIBUTES = ['data-neb-breath', 'data-neb-glow', 'data-neb-drift', 'data-heat', 'data-aurora'];

const changing = looks => Object.keys(looks[0]).filter(k => new Set(looks.map(l => l[k])).size > 1).sort();

describe('ambient motion', () => {
  test('each theme moves its own way, through the samples of its curves', async () => {
    const EXPECTED = { ocean: ['turn'], glacier: ['turn'], nebula: ['drift', 'halo', 'kind', 'rim', 'turn'],
                       ember: ['heat', 'turn'], mint: ['aurora', 'turn'], glass: ['turn'] };
    await withPage({ clock: true }, async session => {
      await deliverLoaded(session);
      for (const id of IDS) {
        const looks = await ambientRun(session, id, id === 'nebula' || id === 'mint' ? 48 : 8);
        assert.deepEqual(changing(looks), EXPECTED[id], id);
        const each = (k, every) => looks.filter((_, i) => i % (every / 250) === 0).map(l => l[k]);
        // The brand glow over 4 s: 6 px at .35 at the ends, 16 px at .9 in the middle.
        if (id === 'nebula') {
          const kinds = each('kind', 1000).map(glowOf);
          const end = kinds.findIndex(([a, b]) => near(a, 0.35) && b === 6);
          assert.ok(end >= 0 && near(kinds[(end + 2) % 4][0], 0.9) && kinds[(end + 2) % 4][1] === 16, kinds.join('; '));
          // The rim light breathes from .04 to .05 and back in 7 s, and the halo's picture with
          // it (what each picture holds is the shadow pictures' test); the clouds' edges go out
          // to (-91, -118.9, -43.2, -39.2) px and back within 48 s.
          const in255 = r => Math.round(r * 255);
          const rims = each('rim', 1000).map(r => in255(glowOf(r)[0]));
          const breath = [.04, .042, .046, .05, .05, .046, .042, .04].map(in255);
          const start = rims.findIndex((r, i) => r === breath[0] && rims[i + 1] === breath[1]);
          assert.ok(start >= 0, rims.join(' '));
          assert.deepEqual(rims.slice(start, start + 8), breath);
          const halos = each('halo', 1000).slice(start, start + 8);
          assert.deepEqual(halos.map(h => halos.indexOf(h)), [0, 1, 2, 3, 3, 2, 1, 0]);
          const drifts = new Set(looks.map(l => l.drift));
          assert.ok(drifts.has('-40px') && drifts.has('-91px -118.9px -43.2px -39.2px'), [...drifts].join('; '));
        }
        // The heat over 3.2 s: .55 at the ends, 1 at 40 %, .7 at 60 %.
        if (id === 'ember') {
          assert.deepEqual(new Set(looks.map(l => Number(l.heat))), new Set([0.55, 0.775, 1, 0.7, 0.625]));
          const start = looks.findIndex(l => l.heat === '0.55');
          const at = ms => looks[start + Math.ceil(ms / 250)].heat;
          assert.deepEqual([at(1280), at(1920)], ['1', '0.7']);
        }
        // The aurora slides from 0 % to 100 % in 16 s and back: its whole forward run.
        if (id === 'mint') {
          const xs = each('aurora', 1000).map(p => parseFloat(p));
          const from = xs.findIndex((x, i) => x === 0 && xs[i + 1] > 0);
          const run = xs.slice(from, from + 16);
          assert.ok(from >= 0 && run.length === 16 && run.every((x, i) => i === 0 || x > run[i - 1]) && run[15] === 99.2,
                    xs.join(' '));
        }
      }
    });
  });

  test('moves only at the quarter seconds of the page clock', async () => {
    await withPage({ clock: true }, async session => {
      await deliverLoaded(session);
      for (const id of IDS) {
        await chooseTheme(session.page, id);
        await session.page.clock.runFor(1000);
        await session.page.evaluate(attributes => {
          window.writes = [];
          const note = m => window.writes.push([performance.now(), m.target.id, m.attributeName]);
          for (const el of [document.getElementById('app'), document.getElementById('noteBig')])
            new MutationObserver(ms => ms.forEach(note)).observe(el, { attributeFilter: ['style', ...attributes] });
        }, AMBIENT_ATTRIBUTES);
        for (let i = 0; i < 40; i++) await session.page.clock.runFor(100);
        const writes = await session.page.evaluate(() => window.writes);
        assert.ok(writes.length >= 16, `${id}: ${writes.length} writes`);
        assert.deepEqual(writes.filter(([t]) => t % 250 !== 0), [], id);
      }
    });
  });

  // The web view paints in software, where every repaint costs milliseconds of CPU: a
  // curve interpolated at the display's rate would cost a large part of a core.
  test('with a sample loaded, no endless animation of any theme changes on every display frame', async () => {
    await withPage({}, async session => {
      for (const id of IDS) {
        await openWithStored(session, id);
        await deliverLoaded(session);
        const smooth = await session.page.evaluate(() => document.getAnimations()
          .filter(a => a.effect.getTiming().iterations === Infinity)
          .flatMap(a => a.effect.getKeyframes().filter(k => k.offset < 1)
            .filter(k => !/^(steps\(.*\)|step-end|step-start)$/.test(k.easing))
            .map(k => `${a.animationName} at ${Math.round(k.offset * 100)} %: ${k.easing}`)));
        assert.deepEqual(smooth, [], id);
      }
    });
  });

  test('nothing animates under reduced motion, in any theme, nor on a theme change', async () => {
    await withPage({ reducedMotion: 'reduce' }, async session => {
      for (const id of IDS) {
        await openWithStored(session, id);
        await deliverLoaded(session);
        await chooseTheme(session.page, id);
        assert.deepEqual(await session.page.evaluate(() => document.getAnimations().map(a => a.animationName)), [], id);
        // Over more than a second, in which the ambient clock would have written samples.
        const looks = [];
        for (let i = 0; i < 4; i++) {
          looks.push(await ambientLook(session.page));
          await session.page.waitForTimeout(400);
        }
        assert.deepEqual(changing(looks), [], id);
        assert.equal(looks[0].turn, 'matrix(1, 0, 0, 1, 0, 0)', id);
        assert.deepEqual(await session.page.evaluate(names => names.filter(n => document.getElementById('app').hasAttribute(n)),
                                                     AMBIENT_ATTRIBUTES), [], id);
      }
    });
  });
});

// The page as the window shows it, as the Base64 text of a PNG.
const pagePixels = async page => (await page.screenshot()).toString('base64');

// Of two such screenshots, the largest difference of a channel and the number of pixels
// with a difference over 8/255.
const pixelDifference = (page, a, b) => page.evaluate(async ([pa, pb]) => {
  const read = async png => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + png;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const g = canvas.getContext('2d');
    g.drawImage(image, 0, 0);
    return g.getImageData(0, 0, image.width, image.height).data;
  };
  const [x, y] = [await read(pa), await read(pb)];
  let largest = 0;
  let over = 0;
  for (let i = 0; i < x.length; i += 4) {
    const d = Math.max(Math.abs(x[i] - y[i]), Math.abs(x[i + 1] - y[i + 1]), Math.abs(x[i + 2] - y[i + 2]));
    largest = Math.max(largest, d);
    if (d > 8) over++;
  }
  return [largest, over];
}, [a, b]);

// Takes the shadow pictures away and puts back the box shadows they stand for (and a
// further shadow under the panels' own, the nebula's halo): how many pixels of the page
// then differ by more than 8/255, and by how much at most.
async function shadowsAsBoxShadows(page, under = '') {
  const pictures = await pagePixels(page);
  await page.evaluate(halo => {
    const sheet = document.createElement('style');
    sheet.id = 'boxShadows';
    sheet.textContent = '.panel::before, .piano::before { background: none !important; }'
      + ' .bk { box-shadow: 0 2px 3px rgba(0,0,0,.55); }';
    document.head.appendChild(sheet);
    for (const p of document.querySelectorAll('.panel')) {
      const style = getComputedStyle(p);
      p.style.boxShadow = style.boxShadow + ', ' + style.getPropertyValue('--panel-drop') + halo;
    }
  }, under);
  const boxShadows = await pagePixels(page);
  await page.evaluate(() => {
    document.getElementById('boxShadows').remove();
    for (const p of document.querySelectorAll('.panel')) p.style.boxShadow = '';
  });
  const [largest, over] = await pixelDifference(page, pictures, boxShadows);
  return { largest, over };
}

describe('shadow pictures', () => {
  // The panels' drop shadows and the black keys' shadows are pictures drawn once, for a
  // repaint in software blurs every box shadow again. Each must look as the box shadow it
  // stands for, in every theme and at every scale of the window. A few pixels of the end
  // marker's tab, under the root-note panel's shadow, differ in Chromium; a picture of the
  // wrong corners, offset, blur or scale differs along whole edges.
  test('the panels and the black keys cast the shadows of their themes, and no blurred box shadow', async () => {
    await withPage({ reducedMotion: 'reduce' }, async session => {
      const { page } = session;
      await deliverLoaded(session);
      const settle = async () => {
        await page.mouse.move(0, 0);
        // Past the delay's tile strip scrolling to its lit tile after the theme's redraw.
        await page.waitForTimeout(1000);
      };
      for (const id of IDS) {
        await chooseTheme(page, id);
        await page.click('#gear');
        await settle();
        const blurred = await page.evaluate(() => [...document.querySelectorAll('.panel, .bk')]
          .map(e => getComputedStyle(e).boxShadow).filter(s => s !== 'none')
          .flatMap(s => s.split(/,(?![^(]*\))/)).filter(s => !/inset/.test(s) && !/ 0px 0px 0px( 0px)?$/.test(s.trim())));
        assert.deepEqual(blurred, [], id);
        const { largest, over } = await shadowsAsBoxShadows(page);
        assert.ok(over <= 12, `${id}: ${over} pixels differ by more than 8/255 (at most ${largest})`);
      }
      // Each sample of the nebula's breath, its halo in the accent (blur, alpha) under the
      // drop shadow; the ambient clock is off under reduced motion, so each holds.
      await chooseTheme(page, 'nebula');
      await page.click('#gear');
      await settle();
      const HALOS = [[0, 0], [4.4, .029], [16.2, .106], [24.9, .163], [24.9, .163], [16.2, .106], [4.4, .029]];
      for (const [i, [blur, alpha]] of HALOS.entries()) {
        await page.evaluate(n => document.getElementById('app').setAttribute('data-neb-breath', n), String(i));
        const { largest, over } = await shadowsAsBoxShadows(page, blur ? `, 0 0 ${blur}px rgba(160,102,255,${alpha})` : '');
        assert.ok(over <= 12, `breath ${i}: ${over} pixels differ by more than 8/255 (at most ${largest})`);
      }
      await page.evaluate(() => document.getElementById('app').removeAttribute('data-neb-breath'));
      await page.setViewportSize({ width: 1800, height: 1200 });
      await settle();
      const { largest, over } = await shadowsAsBoxShadows(page);
      // The tab's few pixels are four times as many at twice the size.
      assert.ok(over <= 40, `at 200 %: ${over} pixels differ by more than 8/255 (at most ${largest})`);
    });
  });
});
