// The effect panes: the filter graph and its nodes, the reverb picture and its cut
// strip, the delay tiles with their modifiers, and the saturation modes.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { stateSnapshot, withBrowser } from './harness.mjs';

const pages = withBrowser();

const VIEWPORT = { width: 1350, height: 900 };
const SCALE = 1.5;

const withPage = (fn, values = {}) => pages.run({ viewport: VIEWPORT }, async session => {
  await session.deliver('state', stateSnapshot(values));
  await fn(session);
});

async function showPane(page, name) {
  const row = page.locator('#fxList .frow', { has: page.locator('.nm', { hasText: name }) });
  const box = await row.locator('.nm').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

const params = async session => (await session.sent('param')).map(p => [p.id, p.value]);
const lastSent = async (session, id) => (await params(session)).filter(([k]) => k === id).pop()?.[1];

// A point of the filter graph or reverb picture, from design pixels of its well.
async function wellPoint(page, sel, x, y) {
  const r = await page.$eval(sel, el => { const b = el.getBoundingClientRect(); return { x: b.x, y: b.y }; });
  return { x: r.x + x * SCALE, y: r.y + y * SCALE };
}

async function dragInWell(page, sel, from, to) {
  const a = await wellPoint(page, sel, from.x, from.y);
  const b = await wellPoint(page, sel, to.x, to.y);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 8 });
  await page.mouse.up();
}

const graph = page => page.evaluate(() => {
  const svg = document.getElementById('eqSvg');
  const [, , W, H] = svg.getAttribute('viewBox').split(' ').map(Number);
  return {
    W, H,
    bands: [...svg.querySelectorAll('polyline.band')].map(p => p.getAttribute('stroke')),
    total: svg.querySelector('path.tot').getAttribute('d'),
    nodes: [...svg.querySelectorAll('circle.nd')].map(c => ({ cx: Number(c.getAttribute('cx')), cy: Number(c.getAttribute('cy')),
                                                              sel: c.classList.contains('sel') })),
    read: document.getElementById('eqRead').textContent,
  };
});

describe('the filter pane', () => {
  test('at the reset values: flat total, nodes on the zero line at 20 Hz, 1 kHz and 20 kHz, the mid readout', async () => {
    await withPage(async ({ page }) => {
      await showPane(page, 'Filter');
      const g = await graph(page);
      assert.ok(g.W > 150 && g.H === 96, `well ${g.W} x ${g.H}`);
      assert.deepEqual(g.bands, []);
      const ys = [...g.total.matchAll(/[ML][\d.]+,([\d.]+)/g)].map(m => Number(m[1]));
      assert.ok(ys.length > 90 && ys.every(y => y === g.H / 2), g.total);
      // On the log axis from 20 Hz to 20 kHz, 1 kHz lies at ln 50 / ln 1000 of the width.
      const kHz = Math.log(50) / Math.log(1000) * g.W;
      assert.deepEqual(g.nodes.map(n => [n.cx, n.cy, n.sel]),
                       [[0, 48, false], [Math.round(kHz * 10) / 10, 48, true], [g.W, 48, false]]);
      assert.equal(g.read, 'Mid · 1.0 kHz · 0.0 dB · Q 0.9');
    });
  });

  test('a band is drawn only past the engine\'s thresholds', async () => {
    const CASES = [
      [{ fltMG: 0.05 }, []], [{ fltMG: -0.05 }, []], [{ fltMG: 0.1 }, ['#4cc2ff']], [{ fltMG: -0.1 }, ['#4cc2ff']],
      [{ fltHp: 22 }, []], [{ fltHp: 23 }, ['#8ea0b8']], [{ fltLp: 19000 }, []], [{ fltLp: 18999 }, ['#c58bff']],
      [{ fltHp: 100, fltMG: 3, fltLp: 8000 }, ['#8ea0b8', '#4cc2ff', '#c58bff']],
    ];
    await withPage(async session => {
      await showPane(session.page, 'Filter');
      for (const [values, bands] of CASES) {
        await session.deliver('state', stateSnapshot(values));
        assert.deepEqual((await graph(session.page)).bands, bands, JSON.stringify(values));
      }
    });
  });

  test('the total follows the bands: a cut is 3 dB down at its corner whatever its slope, a bell peaks at its gain', async () => {
    await withPage(async session => {
      const { page } = session;
      await showPane(page, 'Filter');
      // Point 30 of the 91 is 200 Hz.
      const at30 = g => Number(/^M[^L]*(?:L[^L]*){30}L[\d.]+,([\d.]+)/.exec(g.total)[1]);
      const dbAt = (g, y) => (g.H / 2 - y) / (g.H / 2 - 8) * 12;
      for (const fltHpS of [0, 1, 2]) {
        await session.deliver('state', stateSnapshot({ fltHp: 200, fltHpS }));
        const g = await graph(page);
        assert.ok(Math.abs(dbAt(g, at30(g)) + 3.01) < 0.1, `slope ${fltHpS}: ${dbAt(g, at30(g))} dB`);
      }
      await session.deliver('state', stateSnapshot({ fltMF: 200, fltMG: 9, fltMQ: 2 }));
      const g = await graph(page);
      assert.ok(Math.abs(dbAt(g, at30(g)) - 9) < 0.1, `bell: ${dbAt(g, at30(g))} dB`);
    });
  });

  test('dragged nodes stop at their band\'s limits and the mid\'s gain at ±12 dB; the drag turns the filter on', async () => {
    await withPage(async session => {
      const { page } = session;
      await showPane(page, 'Filter');
      const { W, H, nodes } = await graph(page);
      const mid = nodes[1].cx;
      await dragInWell(page, '#eqWrap', { x: 1, y: H / 2 }, { x: W * 0.9, y: H / 2 });
      assert.equal(await lastSent(session, 'fltHp'), 2000);
      assert.equal(await lastSent(session, 'fltOn'), 1);
      assert.equal((await graph(page)).read, 'Low cut · 2.0 kHz · 12 dB/oct');
      await dragInWell(page, '#eqWrap', { x: mid, y: H / 2 }, { x: mid, y: -30 });
      assert.equal(await lastSent(session, 'fltMG'), 12);
      // Straight up: the frequency stays within a design pixel's worth (35 Hz here).
      assert.ok(Math.abs(await lastSent(session, 'fltMF') - 1000) < 35);
      await dragInWell(page, '#eqWrap', { x: mid, y: 8 }, { x: mid, y: H + 30 });
      assert.equal(await lastSent(session, 'fltMG'), -12);
      // The filter switch was sent once: afterwards it is on.
      assert.equal((await params(session)).filter(([id]) => id === 'fltOn').length, 1);
    });
  });

  test('while a node is dragged arriving states leave the filter values alone', async () => {
    await withPage(async session => {
      const { page } = session;
      await showPane(page, 'Filter');
      const { H, nodes } = await graph(page);
      const a = await wellPoint(page, '#eqWrap', nodes[1].cx, H / 2);
      await page.mouse.move(a.x, a.y);
      await page.mouse.down();
      await page.mouse.move(a.x + 30, a.y - 20, { steps: 3 });
      const during = (await graph(page)).read;
      await session.deliver('state', stateSnapshot({ fltMF: 1000, fltMG: 0 }));
      assert.equal((await graph(page)).read, during);
      await page.mouse.up();
      assert.notEqual(during, 'Mid · 1.0 kHz · 0.0 dB · Q 0.9');
    });
  });

  test('a press away from every node does nothing; a double-click resets the selected band', async () => {
    await withPage(async session => {
      const { page } = session;
      await showPane(page, 'Filter');
      const { W } = await graph(page);
      const far = await wellPoint(page, '#eqWrap', W * 0.25, 12);
      await page.mouse.click(far.x, far.y);
      assert.deepEqual(await params(session), []);
      await session.deliver('state', stateSnapshot({ fltOn: 1, fltMF: 2500, fltMG: 4, fltMQ: 2 }));
      await page.mouse.dblclick(far.x, far.y);
      assert.deepEqual((await params(session)).slice(-3), [['fltMF', 1000], ['fltMG', 0], ['fltMQ', 0.9]]);
      await page.click('#eqKey button:nth-child(3)');
      await page.mouse.dblclick(far.x, far.y);
      assert.deepEqual((await params(session)).slice(-2), [['fltLp', 20000], ['fltLpS', 1]]);
      assert.equal((await params(session)).some(([id]) => id === 'fltOn'), false);
    });
  });

  test('the wheel widens the mid or steepens a cut, one step per 90 ms', async () => {
    await withPage(async session => {
      const { page } = session;
      await showPane(page, 'Filter');
      const { H, nodes } = await graph(page);
      const mid = await wellPoint(page, '#eqWrap', nodes[1].cx, H / 2);
      // Two wheel events in one go, surely within 90 ms of each other: the second is ignored.
      await page.evaluate(({ x, y }) => {
        const well = document.getElementById('eqWrap');
        for (let i = 0; i < 2; i++)
          well.dispatchEvent(new WheelEvent('wheel', { clientX: x, clientY: y, deltaY: -100, bubbles: true, cancelable: true }));
      }, mid);
      await page.waitForTimeout(120);
      await page.mouse.move(mid.x, mid.y);
      await page.mouse.wheel(0, 100);
      assert.deepEqual((await params(session)).filter(([id]) => id === 'fltMQ'), [['fltMQ', 1.15], ['fltMQ', 0.9]]);
      const hp = await wellPoint(page, '#eqWrap', 2, H / 2);
      await page.waitForTimeout(120);
      await page.mouse.move(hp.x, hp.y);
      await page.mouse.wheel(0, -100);
      assert.deepEqual((await params(session)).filter(([id]) => id === 'fltHpS'), [['fltHpS', 2]]);
      assert.equal((await graph(page)).read, 'Low cut · 20 Hz · 24 dB/oct');
      assert.equal(await lastSent(session, 'fltOn'), 1);
    });
  });
});

const reverb = page => page.evaluate(() => {
  const svg = document.getElementById('revViz');
  const [, , W, H] = svg.getAttribute('viewBox').split(' ').map(Number);
  const texts = [...svg.querySelectorAll('text')].map(t => t.textContent);
  const bars = [...svg.querySelectorAll('g rect[fill="url(#rvg)"]')].map(r => ({
    x: Number(r.getAttribute('x')), y: Number(r.getAttribute('y')), h: Number(r.getAttribute('height')) }));
  const stops = [...svg.querySelectorAll('#rvg stop')].map(s => s.getAttribute('stop-color'));
  return { W, H, texts, bars, stops, tiles: [...document.querySelectorAll('#revSize .tile')].map(t => t.classList.contains('on')) };
});

describe('the reverb pane', () => {
  test('the decay label follows the engine\'s law', async () => {
    const CASES = [[0.15, 'Decay 0.8 s'], [0.5, 'Decay 1.9 s'], [0.72, 'Decay 3.1 s'], [0.9, 'Decay 4.3 s']];
    await withPage(async session => {
      await showPane(session.page, 'Reverb');
      for (const [revRoom, label] of CASES) {
        await session.deliver('state', stateSnapshot({ revRoom }));
        assert.equal((await reverb(session.page)).texts[0], label, `room ${revRoom}`);
      }
    });
  });

  // The engine keeps the room size in single precision, so its 0.32 arrives as
  // 0.31999999...: the marks must still count it as Medium.
  test('the room tiles mark Small below 0.32, Medium below 0.72, else Large, as the engine\'s values arrive', async () => {
    const CASES = [[0.15, 0], [0.31, 0], [0.32, 1], [0.5, 1], [0.71, 1], [0.72, 2], [0.9, 2]];
    await withPage(async session => {
      await showPane(session.page, 'Reverb');
      for (const [revRoom, tile] of CASES) {
        await session.deliver('state', stateSnapshot({ revRoom }));
        assert.deepEqual((await reverb(session.page)).tiles, [0, 1, 2].map(i => i === tile), `room ${revRoom}`);
      }
    });
  });

  test('the tail is the same seeded picture on every drawing, its first bar from the draw 7 x 16807 / 2147483647', async () => {
    await withPage(async session => {
      const { page } = session;
      await showPane(page, 'Reverb');
      await session.deliver('state', stateSnapshot({ revRoom: 0.5, revAmt: 1, revOn: 1 }));
      const r = await reverb(page);
      const base = r.H - 16 - 5;
      const half = (base - 5) / 2;
      const rt = 0.5 + 3.3 * 0.25 + 0.6;
      const first = 7 * 16807 / 2147483647;
      const h = half * 1 * Math.sqrt(Math.pow(10, -3 * 0.014 / rt)) * (0.5 + 0.5 * first);
      assert.equal(r.bars[0].x, 0);
      assert.ok(Math.abs(r.bars[0].h - 2 * h) < 0.01, `first bar ${r.bars[0].h}, expected ${2 * h}`);
      // Bars lower than 0.4 are left out, deep in the tail.
      assert.ok(r.bars.length > 20 && r.bars.length < Math.floor(r.W / 2.4), `${r.bars.length} bars`);
      // Another state with other values, then the first again: the same bars.
      await session.deliver('state', stateSnapshot({ revRoom: 0.9, revAmt: 0.2, revOn: 1 }));
      await session.deliver('state', stateSnapshot({ revRoom: 0.5, revAmt: 1, revOn: 1 }));
      assert.deepEqual((await reverb(page)).bars, r.bars);
    });
  });

  test('the room tiles send their sizes', async () => {
    await withPage(async session => {
      await showPane(session.page, 'Reverb');
      for (const i of [1, 2, 3]) await session.page.click(`#revSize .tile:nth-child(${i})`);
      assert.deepEqual(await params(session), [['revRoom', 0.15], ['revRoom', 0.5], ['revRoom', 0.9]]);
      assert.deepEqual((await reverb(session.page)).tiles, [false, false, true]);
    });
  });

  test('the cut strip keeps the low cut 100 Hz below the high cut, and its labels read "off" at the ends', async () => {
    await withPage(async session => {
      const { page } = session;
      await showPane(page, 'Reverb');
      const r = await reverb(page);
      assert.deepEqual(r.texts.slice(1), ['Low off', 'High off']);
      await session.deliver('state', stateSnapshot({ revHi: 1050 }));
      const stripY = r.H - 13;
      await dragInWell(page, '.vizwrap', { x: 1, y: stripY }, { x: r.W - 2, y: stripY });
      assert.equal(await lastSent(session, 'revLo'), 950);
      assert.equal((await params(session)).some(([id]) => id === 'revHi'), false);
      assert.deepEqual((await reverb(page)).texts.slice(1), ['Low 950 Hz', 'High 1.1 kHz']);
      // A press above the strip's band does nothing.
      await dragInWell(page, '.vizwrap', { x: r.W / 2, y: 4 }, { x: 4, y: 4 });
      assert.equal((await params(session)).filter(([id]) => id === 'revLo').length > 0, true);
      const count = (await params(session)).length;
      await dragInWell(page, '.vizwrap', { x: r.W / 2, y: r.H - 30 }, { x: 4, y: r.H - 30 });
      assert.equal((await params(session)).length, count);
    });
  });

  // A window point of the picture from design pixels of its drawing, which fills the
  // well inside its border.
  const picturePoint = (page, x, y) => page.$eval('.vizwrap', (el, [px, py, z]) => {
    const b = el.getBoundingClientRect();
    return { x: b.x + (el.clientLeft + px) * z, y: b.y + (el.clientTop + py) * z };
  }, [x, y, SCALE]);
  const eqX = (f, W) => Math.log(f / 20) / Math.log(1000) * W;

  test('a cut handle lands where the pointer is on the drawing, up to its right end', async () => {
    await withPage(async session => {
      const { page } = session;
      await showPane(page, 'Reverb');
      const { W, H } = await reverb(page);
      const CASES = [['revHi', 20000, 2500], ['revHi', 2500, 15000], ['revHi', 15000, 19000], ['revLo', 20, 300]];
      for (const [id, from, to] of CASES) {
        const a = await picturePoint(page, eqX(from, W), H - 13);
        const b = await picturePoint(page, eqX(to, W), H - 13);
        await page.mouse.move(a.x, a.y);
        await page.mouse.down();
        await page.mouse.move(b.x, b.y, { steps: 4 });
        await page.mouse.up();
        const got = await lastSent(session, id);
        assert.ok(Math.abs(got / to - 1) < 0.012, `${id} dragged to ${to} Hz sent ${got}`);
      }
    });
  });

  test('while a cut handle is dragged arriving states leave both cuts alone', async () => {
    await withPage(async session => {
      const { page } = session;
      await showPane(page, 'Reverb');
      const { W, H } = await reverb(page);
      const knob = k => page.$eval(`[data-k="${k}"] .kn-value`, el => el.textContent);
      const a = await picturePoint(page, 0, H - 13);
      const b = await picturePoint(page, eqX(610, W), H - 13);
      await page.mouse.move(a.x, a.y);
      await page.mouse.down();
      await page.mouse.move(b.x, b.y, { steps: 4 });
      const during = [(await reverb(page)).texts[1], await knob('revLo')];
      assert.match(during[0], /^Low \d+ Hz$/);
      // Built before the drag's values reached the native side; the high cut too.
      await session.deliver('state', stateSnapshot({ revLo: 20, revHi: 8000, revAmt: 0.6 }));
      assert.deepEqual([(await reverb(page)).texts[1], await knob('revLo')], during);
      assert.deepEqual([(await reverb(page)).texts[2], await knob('revHi'), await knob('revAmt')],
                       ['High off', 'Off', '60%']);
      await page.mouse.up();
      // The first state after the drag applies in full.
      await session.deliver('state', stateSnapshot({ revLo: 20, revHi: 8000, revAmt: 0.6 }));
      assert.deepEqual((await reverb(page)).texts.slice(1), ['Low off', 'High 8.0 kHz']);
    });
  });
});

const tilesOn = page => page.$$eval('#dlyTiles .tile', ts => ts.filter(t => t.classList.contains('on')).map(t => t.dataset.v));
const modsOn = page => page.$$eval('#dlyMod button', bs => bs.filter(b => b.classList.contains('on')).map(b => b.dataset.v));

describe('the delay pane', () => {
  test('tiles and modifiers show the division: straight, triplet, dotted, free time, and 1/32 with no tile', async () => {
    const CASES = [
      [{ dlySync: 1, dlyDiv: 1 }, ['3'], []], [{ dlySync: 1, dlyDiv: 4 }, ['3'], ['trip']],
      [{ dlySync: 1, dlyDiv: 2 }, ['3'], ['dot']], [{ dlySync: 1, dlyDiv: 14 }, ['0'], []],
      [{ dlySync: 1, dlyDiv: 10 }, ['2'], ['dot']], [{ dlySync: 0, dlyDiv: 4 }, ['ms'], []],
      [{ dlySync: 1, dlyDiv: 6 }, [], []], [{ dlySync: 1, dlyDiv: 7 }, [], []],
    ];
    await withPage(async session => {
      for (const [values, tiles, mods] of CASES) {
        await session.deliver('state', stateSnapshot(values));
        assert.deepEqual([await tilesOn(session.page), await modsOn(session.page)], [tiles, mods], JSON.stringify(values));
      }
    });
  });

  test('the tiles carry their titles and one tick per note', async () => {
    await withPage(async ({ page }) => {
      const tiles = await page.$$eval('#dlyTiles .tile', ts => ts.map(t => [t.title, t.querySelectorAll('line').length,
                                                                              t.textContent]));
      assert.deepEqual(tiles, [['1 note', 1, '1'], ['1/2 note', 2, '1/2'], ['1/4 note', 4, '1/4'], ['1/8 note', 8, '1/8'],
                               ['1/16 note', 16, '1/16'], ['Free time in milliseconds', 0, 'ms']]);
      assert.deepEqual(await page.$$eval('#dlyTiles .tile:nth-child(4) line', ls => ls.slice(0, 2).map(l =>
        [l.getAttribute('x1'), l.getAttribute('y1'), l.getAttribute('y2')])), [['2.9', '1', '11'], ['5.8', '5', '11']]);
    });
  });

  test('with 1/32 chosen Dot and Trip do nothing, and a note tile sets its straight value', async () => {
    await withPage(async session => {
      const { page } = session;
      await page.click('#dlyMod [data-v="dot"]');
      await page.click('#dlyMod [data-v="trip"]');
      assert.deepEqual(await params(session), []);
      await page.evaluate(() => document.getElementById('dlyTiles').scrollTo({ left: 0, behavior: 'instant' }));
      await page.click('#dlyTiles .tile[data-v="2"]');
      assert.deepEqual(await params(session), [['dlySync', 1], ['dlyDiv', 3]]);
    }, { dlySync: 1, dlyDiv: 6 });
  });

  test('Trip from the free time turns sync on with the triplet of the tile that holds the division', async () => {
    await withPage(async session => {
      await session.page.click('#dlyMod [data-v="trip"]');
      assert.deepEqual(await params(session), [['dlySync', 1], ['dlyDiv', 5]]);
      assert.deepEqual([await tilesOn(session.page), await modsOn(session.page)], [['2'], ['trip']]);
    }, { dlySync: 0, dlyDiv: 3 });
  });

  test('Dot on a dotted eighth returns to the eighth; a tile keeps the modifier', async () => {
    await withPage(async session => {
      const { page } = session;
      await page.click('#dlyMod [data-v="dot"]');
      assert.deepEqual(await params(session), [['dlySync', 1], ['dlyDiv', 1]]);
      await page.click('#dlyMod [data-v="dot"]');
      await page.click('#dlyTiles .tile[data-v="4"]');
      await page.click('#dlyTiles .tile[data-v="ms"]');
      assert.deepEqual((await params(session)).slice(2), [['dlySync', 1], ['dlyDiv', 2], ['dlySync', 1], ['dlyDiv', 9],
                                                          ['dlySync', 0]]);
    }, { dlySync: 1, dlyDiv: 2 });
  });

  test('the strip pages: the chosen tile is brought into view once, the wheel and the dots page it', async () => {
    await withPage(async session => {
      const { page } = session;
      const state = () => page.evaluate(() => {
        const s = document.getElementById('dlyTiles');
        return { page: s.scrollLeft > 0.4 * s.clientWidth ? 1 : 0,
                 dot: [...document.querySelectorAll('#dlyDots i')].findIndex(d => d.classList.contains('on')) };
      });
      const settled = async want => page.waitForFunction(p => {
        const s = document.getElementById('dlyTiles');
        return (s.scrollLeft > 0.4 * s.clientWidth ? 1 : 0) === p
            && document.querySelector('#dlyDots i.on')?.dataset.p === String(p);
      }, want, { timeout: 3000 });
      await settled(1); // 1/8 is on the second page
      await page.click('#dlyDots i[data-p="0"]');
      await settled(0);
      // A state with the same division does not move the strip back.
      await session.deliver('state', stateSnapshot({ dlyDiv: 1, dlyFb: 0.5 }));
      await page.waitForTimeout(300);
      assert.deepEqual(await state(), { page: 0, dot: 0 });
      const box = await page.locator('#dlyTiles').boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.wheel(0, 50);
      await settled(1);
      await page.mouse.wheel(0, -50);
      await settled(0);
      // Choosing the whole note (first page) and then the free time (second) moves it each time.
      await session.deliver('state', stateSnapshot({ dlyDiv: 16 }));
      await page.waitForTimeout(300);
      assert.deepEqual(await state(), { page: 0, dot: 0 });
      await session.deliver('state', stateSnapshot({ dlySync: 0 }));
      await settled(1);
    });
  });

  // While another pane is shown the strip has no width to scroll by.
  test('a division moved to the other page while the pane was hidden is in view when the pane is shown', async () => {
    await withPage(async session => {
      const { page } = session;
      const stripPage = () => page.$eval('#dlyTiles', s => (s.scrollLeft > 0.4 * s.clientWidth ? 1 : 0));
      await page.waitForFunction(() => document.getElementById('dlyTiles').scrollLeft > 0, null, { timeout: 3000 });
      await showPane(page, 'Reverb');
      await session.deliver('state', stateSnapshot({ dlyDiv: 14 }));
      await showPane(page, 'Delay');
      await page.waitForFunction(() => document.getElementById('dlyTiles').scrollLeft === 0, null, { timeout: 3000 })
        .catch(() => {});
      assert.deepEqual([await stripPage(), await tilesOn(page)], [0, ['0']]);
      const tile = await page.locator('#dlyTiles .tile[data-v="0"]').boundingBox();
      const strip = await page.locator('#dlyTiles').boundingBox();
      assert.ok(tile.x >= strip.x - 1 && tile.x + tile.width <= strip.x + strip.width + 1, 'the lit tile is in view');
    });
  });
});

describe('the saturation pane', () => {
  test('six modes with their names and descriptions; a tile sends its mode', async () => {
    await withPage(async session => {
      const { page } = session;
      await showPane(page, 'Saturation');
      assert.deepEqual(await page.$$eval('#satMode .tile', ts => ts.map(t => t.textContent)),
                       ['Soft', 'Tube', 'Hard', 'Fold', 'Bits', 'Rate']);
      const shown = () => page.evaluate(() => [
        [...document.querySelectorAll('#satMode .tile')].findIndex(t => t.classList.contains('on')),
        document.getElementById('satName').textContent, document.getElementById('satTxt').textContent]);
      assert.deepEqual(await shown(), [0, 'Soft', 'Gentle rounding. Warms and thickens without bite.']);
      await page.click('#satMode .tile:nth-child(5)');
      assert.deepEqual(await params(session), [['satMode', 4]]);
      assert.deepEqual(await shown(), [4, 'Bits', 'Fewer bits per sample. Grainy, crunchy lo-fi.']);
      await session.deliver('state', stateSnapshot({ satMode: 9 }));
      assert.deepEqual(await shown(), [5, 'Rate', 'Fewer samples per second. Aliasing, old-sampler grit.']);
    });
  });
});
