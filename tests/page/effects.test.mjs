// The effects panel: the chain list (drag, click, dots) and the effect presets, in a
// window at 1.5 times the design size, so that window and design pixels differ.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { stateSnapshot, withBrowser } from './harness.mjs';

const pages = withBrowser();

const VIEWPORT = { width: 1350, height: 900 };
const NAMES = ['Delay', 'Reverb', 'Saturation', 'Filter'];
// The engine's effect-order table as the build writes it: one array of effect ids per row.
const EFFECT_ORDERS = process.env.TONVALE_EFFECT_ORDERS
  || resolve(dirname(fileURLToPath(import.meta.url)), '../../build/tests/effect-orders.json');

const withPage = (options, fn) => pages.run({ viewport: VIEWPORT, ...options }, fn);

const listOrder = page => page.$$eval('#fxList .frow', rows => rows.map(r => r.querySelector('.nm').textContent));
const selected = page => page.$$eval('#fxList .frow.sel .nm', rows => rows.map(r => r.textContent));
const shownPane = page => page.$$eval('.pane.show', panes => panes.map(p => p.id));
const rowBox = (page, name) => page.$$eval('#fxList .frow', (rows, n) => {
  const r = rows.find(row => row.querySelector('.nm').textContent === n).getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height };
}, name);

// A real pointer: press in the middle of a row's name, move in steps, release.
async function dragRow(page, name, dy, steps = 12) {
  const box = await rowBox(page, name);
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x, y + dy, { steps });
  await page.mouse.up();
}

// The "param" events as [id, value] pairs, in order.
const params = async session => (await session.sent('param')).map(p => [p.id, p.value]);

describe('the chain list', () => {
  test('shows the default chain with Delay selected and its pane shown', async () => {
    await withPage({}, async ({ page }) => {
      assert.deepEqual(await listOrder(page), ['Saturation', 'Delay', 'Reverb', 'Filter']);
      assert.deepEqual(await selected(page), ['Delay']);
      assert.deepEqual(await shownPane(page), ['pane0']);
    });
  });

  // Every row of the engine's own table, which the build writes out, and orders out of
  // the table's range clamped to its ends.
  test('follows the engine\'s order table row by row; an order out of range is clamped', async t => {
    if (!existsSync(EFFECT_ORDERS) && !process.env.TONVALE_EFFECT_ORDERS) {
      t.skip(`${EFFECT_ORDERS} not built (target page_test_effect_orders)`);
      return;
    }
    const engineRows = JSON.parse(readFileSync(EFFECT_ORDERS, 'utf8'));
    assert.equal(engineRows.length, 24);
    const CASES = [
      ...engineRows.map((row, r) => [r, row.map(id => NAMES[id])]),
      [31, engineRows[23].map(id => NAMES[id])],
      [-2, engineRows[0].map(id => NAMES[id])],
      [5.6, engineRows[6].map(id => NAMES[id])],
    ];
    await withPage({}, async session => {
      const shown = [];
      for (const [fxOrder] of CASES) {
        await session.deliver('state', stateSnapshot({ fxOrder }));
        shown.push([fxOrder, await listOrder(session.page)]);
      }
      assert.deepEqual(shown, CASES);
    });
  });

  test('dragging the bottom row (Filter) to the top sends fxOrder 22', async () => {
    await withPage({}, async session => {
      const { page } = session;
      const box = await rowBox(page, 'Filter');
      await dragRow(page, 'Filter', -3.5 * box.height);
      assert.deepEqual(await listOrder(page), ['Filter', 'Saturation', 'Delay', 'Reverb']);
      assert.deepEqual(await params(session), [['fxOrder', 22]]);
      // The drop lands: the dragged row settles, and no row is left lifted or moved.
      assert.deepEqual(await page.$$eval('#fxList .frow', rows => rows.map(r => [r.className, r.style.transform])),
                       [['frow settle', ''], ['frow', ''], ['frow sel', ''], ['frow', '']]);
    });
  });

  test('a drag moves the rows while it runs; states that arrive meanwhile do not rebuild the list', async () => {
    await withPage({}, async session => {
      const { page } = session;
      const box = await rowBox(page, 'Saturation');
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height * 1.8, { steps: 6 });
      assert.deepEqual(await listOrder(page), ['Delay', 'Saturation', 'Reverb', 'Filter']);
      assert.equal(await page.$eval('#fxList .drag .nm', n => n.textContent), 'Saturation');
      await session.deliver('state', stateSnapshot({ fxOrder: 12, dlyOn: 1 }));
      assert.deepEqual(await listOrder(page), ['Delay', 'Saturation', 'Reverb', 'Filter']);
      await page.mouse.up();
      // Delay, Saturation, Reverb, Filter is row 2.
      assert.deepEqual(await params(session), [['fxOrder', 2]]);
    });
  });

  // The state that follows a dot click, a preset or host automation may come between
  // the press and the first move far enough to start the drag.
  test('a state between the press and the drag threshold leaves the held list in place', async () => {
    await withPage({}, async session => {
      const { page } = session;
      const box = await rowBox(page, 'Filter');
      const x = box.x + box.width / 2;
      await page.mouse.move(x, box.y + box.height / 2);
      await page.mouse.down();
      await session.deliver('state', stateSnapshot({ dlyOn: 1 }));
      await page.mouse.move(x, box.y + box.height / 2 - 2 * box.height, { steps: 10 });
      await page.mouse.up();
      assert.deepEqual(await listOrder(page), ['Saturation', 'Filter', 'Delay', 'Reverb']);
      assert.deepEqual(await params(session), [['fxOrder', 16]]);
      assert.equal(await page.getAttribute('#fxList .frow:has(.nm:text-is("Delay")) .pw', 'aria-pressed'), 'true');
    });
  });

  test('dropping a row back into its own slot sends the unchanged order again', async () => {
    await withPage({}, async session => {
      await dragRow(session.page, 'Reverb', 10);
      assert.deepEqual(await listOrder(session.page), ['Saturation', 'Delay', 'Reverb', 'Filter']);
      assert.deepEqual(await params(session), [['fxOrder', 12]]);
    });
  });

  test('a release after less than 4 window pixels selects the row and sends nothing', async () => {
    await withPage({}, async session => {
      const { page } = session;
      await dragRow(page, 'Reverb', 3.5, 4);
      assert.deepEqual(await selected(page), ['Reverb']);
      assert.deepEqual(await shownPane(page), ['pane1']);
      assert.deepEqual(await listOrder(page), ['Saturation', 'Delay', 'Reverb', 'Filter']);
      assert.deepEqual(await params(session), []);
    });
  });

  test('every row shows its pane when clicked', async () => {
    await withPage({}, async ({ page }) => {
      for (const [i, name] of NAMES.entries()) {
        const box = await rowBox(page, name);
        await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
        assert.deepEqual(await shownPane(page), ['pane' + i]);
        assert.deepEqual(await selected(page), [name]);
      }
    });
  });

  test('a click on a dot switches the effect without selecting its row, and the row shows the new state', async () => {
    await withPage({}, async session => {
      const { page } = session;
      const dot = name => `#fxList .frow:has(.nm:text-is("${name}")) .pw`;
      assert.equal(await page.getAttribute(dot('Reverb'), 'aria-label'), 'Reverb on or off');
      assert.equal(await page.getAttribute(dot('Reverb'), 'aria-pressed'), 'false');
      await page.click(dot('Reverb'));
      assert.equal(await page.getAttribute(dot('Reverb'), 'aria-pressed'), 'true');
      assert.deepEqual(await selected(page), ['Delay']);
      assert.equal(await page.$eval('#pane1', p => p.classList.contains('dim')), false);
      await page.click(dot('Reverb'));
      assert.deepEqual(await params(session), [['revOn', 1], ['revOn', 0]]);
      assert.equal(await page.$eval('#pane1', p => p.classList.contains('dim')), true);
    });
  });
});

const FILTER_NEUTRAL = { fltHp: 20, fltLp: 20000, fltHpS: 1, fltLpS: 1, fltMF: 1000, fltMG: 0, fltMQ: 0.9 };

async function choose(page, name) {
  await page.selectOption('#fxPreset', name);
}

const sentValues = async session => Object.fromEntries(await params(session));

describe('effect presets', () => {
  test('the chooser lists Custom, the nine factory presets and the user\'s, integer names first', async () => {
    await withPage({}, async session => {
      const { page } = session;
      await page.evaluate(() => localStorage.setItem('tonvale.fxpresets.v1',
                                                     JSON.stringify({ Bass: { dlyOn: 1 }, 12: { revOn: 1 }, 'My Verb': {} })));
      await page.reload();
      const groups = await page.$eval('#fxPreset', sel => [...sel.children].map(c =>
        c.tagName === 'OPTGROUP' ? [c.label, [...c.children].map(o => o.value)] : [c.textContent, c.value]));
      assert.deepEqual(groups, [
        ['Custom', ''],
        ['Factory', ['Clean', 'Slapback', 'Wide', 'Space', 'Warm', 'Radio', 'Dark', 'Crunch', 'Dirty']],
        ['Yours', ['12', 'Bass', 'My Verb']],
      ]);
      assert.equal(await page.$eval('#fxPreset', s => s.value), '');
      assert.equal(await page.$eval('#fxDel', b => b.disabled), true);
    });
  });

  test('without user presets there is no "Yours" group, and unreadable storage counts as none', async () => {
    await withPage({}, async ({ page }) => {
      await page.evaluate(() => localStorage.setItem('tonvale.fxpresets.v1', '{not json'));
      await page.reload();
      assert.deepEqual(await page.$$eval('#fxPreset optgroup', gs => gs.map(g => g.label)), ['Factory']);
    });
  });

  test('each factory preset sends the base values overlaid with its own, the filter switch only where it names it', async () => {
    const FX_KEYS = ['dlyOn', 'dlySync', 'dlyDiv', 'dlyMs', 'dlyPing', 'dlyFb', 'dlyAmt', 'dlySpread', 'revOn', 'revRoom',
      'revAmt', 'revLo', 'revHi', 'satOn', 'satDrive', 'satMatch', 'satMode', 'fxOrder', 'fltOn', 'fltHp', 'fltLp',
      'fltHpS', 'fltLpS', 'fltMF', 'fltMG', 'fltMQ'];
    const BASE = { dlySync: 1, dlyDiv: 1, dlyMs: 250, dlyPing: 0, dlyFb: 0.35, dlyAmt: 0.3, dlySpread: 1, revRoom: 0.5,
      revAmt: 0.35, revLo: 20, revHi: 20000, satDrive: 0.35, satMatch: 1, satMode: 0, fxOrder: 12, fltHp: 20,
      fltLp: 20000, fltHpS: 1, fltLpS: 1, fltMF: 1000, fltMG: 0, fltMQ: 0.9 };
    const OWN = {
      Clean: { dlyOn: 0, revOn: 0, satOn: 0 },
      Slapback: { dlyOn: 1, dlySync: 0, dlyMs: 110, dlyPing: 0, dlyFb: 0.12, dlyAmt: 0.32, revOn: 0, satOn: 0 },
      Wide: { dlyOn: 1, dlySync: 1, dlyDiv: 1, dlyPing: 1, dlyFb: 0.4, dlyAmt: 0.35, dlySpread: 1, revOn: 1, revRoom: 0.5,
              revAmt: 0.25, satOn: 0, fxOrder: 6 },
      Space: { dlyOn: 1, dlySync: 1, dlyDiv: 4, dlyPing: 1, dlyFb: 0.55, dlyAmt: 0.3, dlySpread: 0.8, revOn: 1,
               revRoom: 0.9, revAmt: 0.55, satOn: 0, fxOrder: 0 },
      Warm: { dlyOn: 0, revOn: 1, revRoom: 0.3, revAmt: 0.18, satOn: 1, satMode: 1, satDrive: 0.4, fxOrder: 14, fltOn: 1,
              fltLp: 9000, fltLpS: 0, fltMF: 3000, fltMG: -1.5 },
      Radio: { dlyOn: 0, revOn: 0, satOn: 1, satMode: 2, satDrive: 0.3, fltOn: 1, fltHp: 380, fltLp: 4200, fltMF: 1500,
               fltMG: 5 },
      Dark: { dlyOn: 0, revOn: 1, revRoom: 0.6, revAmt: 0.3, revHi: 3500, satOn: 0, fltOn: 1, fltLp: 5000, fltLpS: 2 },
      Crunch: { dlyOn: 0, revOn: 0, satOn: 1, satMode: 2, satDrive: 0.6 },
      Dirty: { dlyOn: 1, dlySync: 1, dlyDiv: 2, dlyPing: 0, dlyFb: 0.5, dlyAmt: 0.4, revOn: 1, revRoom: 0.5, revAmt: 0.3,
               satOn: 1, satMode: 3, satDrive: 0.55, fxOrder: 0 },
    };
    await withPage({}, async session => {
      for (const [name, own] of Object.entries(OWN)) {
        await session.page.evaluate(() => window.__tonvaleNative.emitted.splice(0));
        await choose(session.page, name);
        const want = { ...BASE, ...own };
        assert.deepEqual(await params(session), FX_KEYS.filter(k => k in want).map(k => [k, want[k]]), name);
      }
    });
  });

  test('Slapback sets the free 110 ms delay and, from the base values, fxOrder 12 whatever the order was', async () => {
    await withPage({}, async session => {
      await session.deliver('state', stateSnapshot({ fxOrder: 3, fltOn: 1 }));
      await choose(session.page, 'Slapback');
      const sent = await params(session);
      // Every preset value, in the preset keys' order; the filter switch is not named.
      assert.deepEqual(sent.map(([id]) => id), [
        'dlyOn', 'dlySync', 'dlyDiv', 'dlyMs', 'dlyPing', 'dlyFb', 'dlyAmt', 'dlySpread',
        'revOn', 'revRoom', 'revAmt', 'revLo', 'revHi',
        'satOn', 'satDrive', 'satMatch', 'satMode', 'fxOrder',
        'fltHp', 'fltLp', 'fltHpS', 'fltLpS', 'fltMF', 'fltMG', 'fltMQ']);
      const v = Object.fromEntries(sent);
      assert.deepEqual([v.dlyOn, v.dlySync, v.dlyMs, v.dlyFb, v.dlyAmt, v.fxOrder, v.revOn, v.satOn],
                       [1, 0, 110, 0.12, 0.32, 12, 0, 0]);
      assert.deepEqual(await listOrder(session.page), ['Saturation', 'Delay', 'Reverb', 'Filter']);
      assert.equal(await session.page.$eval('#fxPreset', s => s.value), 'Slapback');
    });
  });

  test('Clean after Radio turns delay, reverb and saturation off and the filter neutral, leaving it on', async () => {
    await withPage({}, async session => {
      const { page } = session;
      await choose(page, 'Radio');
      const radio = await sentValues(session);
      assert.deepEqual([radio.fltOn, radio.fltHp, radio.fltLp, radio.fltMF, radio.fltMG, radio.satMode],
                       [1, 380, 4200, 1500, 5, 2]);
      await page.evaluate(() => window.__tonvaleNative.emitted.splice(0));
      await choose(page, 'Clean');
      const clean = await sentValues(session);
      assert.equal('fltOn' in clean, false);
      assert.deepEqual([clean.dlyOn, clean.revOn, clean.satOn], [0, 0, 0]);
      for (const [id, value] of Object.entries(FILTER_NEUTRAL)) assert.equal(clean[id], value, id);
      // The filter pane stays lit: its switch is still on.
      assert.equal(await page.$eval('#pane3', p => p.classList.contains('dim')), false);
    });
  });

  test('choosing "Custom" changes nothing but the chooser; later hand changes keep the name shown', async () => {
    await withPage({}, async session => {
      const { page } = session;
      await choose(page, 'Warm');
      const before = (await params(session)).length;
      await page.click('#fxList .frow:has(.nm:text-is("Reverb")) .pw');
      assert.equal(await page.$eval('#fxPreset', s => s.value), 'Warm');
      await choose(page, '');
      assert.equal((await params(session)).length, before + 1);
      assert.equal(await page.$eval('#fxPreset', s => s.value), '');
    });
  });

  test('a user preset applies the keys it has; deleting it returns the chooser to "Custom"', async () => {
    await withPage({}, async session => {
      const { page } = session;
      await page.evaluate(() => localStorage.setItem('tonvale.fxpresets.v1',
                                                     JSON.stringify({ Keep: { revOn: 1 }, Mine: { dlyMs: 480, fxOrder: 0 } })));
      await page.reload();
      await choose(page, 'Mine');
      assert.deepEqual(await params(session), [['dlyMs', 480], ['fxOrder', 0]]);
      assert.equal(await page.$eval('#fxDel', b => b.disabled), false);
      await page.click('#fxDel');
      assert.equal(await page.$eval('#fxPreset', s => s.value), '');
      assert.equal(await page.$eval('#fxDel', b => b.disabled), true);
      assert.deepEqual(await page.$$eval('#fxPreset optgroup:last-child option', os => os.map(o => o.value)), ['Keep']);
      assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('tonvale.fxpresets.v1'))),
                       { Keep: { revOn: 1 } });
      // A built-in preset cannot be deleted.
      await choose(page, 'Dark');
      assert.equal(await page.$eval('#fxDel', b => b.disabled), true);
    });
  });

  test('saving under a factory name is refused; saving "My Verb" twice keeps one entry with the later values', async () => {
    const save = async (page, name) => {
      await page.click('#fxSave');
      await page.fill('#presetName', name);
      await page.click('#saveOk');
    };
    const storedSet = page => page.evaluate(() => JSON.parse(localStorage.getItem('tonvale.fxpresets.v1')));
    await withPage({}, async session => {
      const { page } = session;
      await save(page, 'Clean');
      assert.equal(await page.$eval('#toast', t => t.textContent), 'That name is taken');
      assert.equal(await page.$eval('#saveModal', m => m.hidden), false);
      assert.equal(await storedSet(page), null);
      await page.click('#saveCancel');

      await session.deliver('state', stateSnapshot({ revAmt: 0.25, fxOrder: 3 }));
      await save(page, 'My Verb');
      await session.deliver('state', stateSnapshot({ revAmt: 0.75, fxOrder: 3 }));
      await save(page, 'My Verb');
      const set = await storedSet(page);
      assert.deepEqual(Object.keys(set), ['My Verb']);
      assert.deepEqual(Object.keys(set['My Verb']), ['dlyOn', 'dlySync', 'dlyDiv', 'dlyMs', 'dlyPing', 'dlyFb', 'dlyAmt',
        'dlySpread', 'revOn', 'revRoom', 'revAmt', 'revLo', 'revHi', 'satOn', 'satDrive', 'satMatch', 'satMode', 'fxOrder',
        'fltOn', 'fltHp', 'fltLp', 'fltHpS', 'fltLpS', 'fltMF', 'fltMG', 'fltMQ']);
      assert.deepEqual([set['My Verb'].revAmt, set['My Verb'].fxOrder], [0.75, 3]);
      assert.equal(await page.$eval('#toast', t => t.textContent), 'Saved \u201cMy Verb\u201d');
      assert.equal(await page.$eval('#fxPreset', s => s.value), 'My Verb');
      assert.deepEqual(await page.$$eval('#fxPreset optgroup:last-child option', os => os.map(o => o.value)), ['My Verb']);
      assert.equal(await page.$eval('#fxDel', b => b.disabled), false);
      // Applied again, it sends what was saved.
      await choose(page, 'Clean');
      await page.evaluate(() => window.__tonvaleNative.emitted.splice(0));
      await choose(page, 'My Verb');
      assert.equal((await sentValues(session)).revAmt, 0.75);
    });
  });
});

