// The header, the settings menu, the about box, the save-preset modal and the
// notices.

import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, openPage, stateSnapshot } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
// The one place that names the maker's home page; the page shows its host.
const MAKER_HOST = readFileSync(resolve(here, '../../news/MakerAddresses.h'), 'utf8')
  .match(/makerHomePage = "https:\/\/([^/"]+)/)[1];

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

let session;
async function open(options) {
  session = await openPage(browser, options);
  return session;
}
afterEach(async () => {
  assert.deepEqual(session.errors, []);
  await session.close();
});

const text = sel => session.page.$eval(sel, el => el.textContent);
const isHidden = sel => session.page.$eval(sel, el => el.hidden);
const eventsBut = async (...ignored) => (await session.emitted()).filter(e => !ignored.includes(e.eventId));

describe('header', () => {
  test('the brand names the maker\'s host and opens its home page', async () => {
    await open();
    assert.match(MAKER_HOST, /^[a-z0-9.-]+$/);
    assert.equal(await session.page.$eval('#brand', el => el.title), MAKER_HOST);
    assert.equal(await session.page.$eval('#miWeb small', el => el.textContent), MAKER_HOST);
    assert.match(await text('#aboutModal .m-lines'), new RegExp(`Kestrand Audio · ${MAKER_HOST.replace(/\./g, '\\.')}`));
    await session.page.click('#brand');
    assert.deepEqual(await eventsBut('ready'), [{ eventId: 'openUrl', payload: {} }]);
  });

  test('the level bars rise fast on a note and fall by 8 % a frame after it', async () => {
    await open({ clock: true });
    const opacity = () => session.page.$eval('#eq i', el => Number(el.style.opacity));
    const frame = () => session.page.clock.runFor(16);
    await frame();
    assert.equal(await opacity(), 0.4);

    // The envelope is off, so a sounding voice counts as full level.
    await session.deliver('state', stateSnapshot({}, { snap: { stage: 2, frac: 0, level: 0.3, playPos: 0.1 } }));
    let level = 0;
    const seen = [];
    const want = [];
    for (let i = 0; i < 4; i++) {
      await frame();
      level += (1 - level) / 2;
      seen.push(await opacity());
      want.push(0.4 + 0.6 * Math.min(1, 1.4 * level));
    }
    await session.deliver('state', stateSnapshot({}, { snap: { stage: -1, frac: 0, level: 0, playPos: -1 } }));
    for (let i = 0; i < 12; i++) {
      await frame();
      level *= 0.92;
      seen.push(await opacity());
      want.push(0.4 + 0.6 * Math.min(1, 1.4 * level));
    }
    seen.forEach((v, i) => assert.ok(Math.abs(v - want[i]) <= 0.006, `frame ${i}: ${v} against ${want[i].toFixed(3)}`));
  });

  test('at rest the page asks for no display frames: a voice, input or a new size start them, the fallen bars stop them', async () => {
    await open();
    await session.context.addInitScript(() => {
      const ask = window.requestAnimationFrame.bind(window);
      window.__asked = 0;
      window.requestAnimationFrame = callback => { window.__asked++; return ask(callback); };
    });
    await session.page.reload();
    const asked = () => session.page.evaluate(() => window.__asked);
    // Frames asked for over the 400 ms after an action.
    const askedOver = async (action = async () => {}) => {
      const before = await asked();
      await action();
      await session.page.waitForTimeout(400);
      return (await asked()) - before;
    };
    const bars = () => session.page.$$eval('#eq i', bs => bs.map(b => b.style.transform + ' ' + b.style.opacity));
    await session.page.waitForTimeout(300);
    assert.equal(await askedOver(), 0);

    const sounding = stateSnapshot({}, { snap: { stage: 2, frac: 0, level: 0.3, playPos: 0.1 } });
    assert.ok(await askedOver(() => session.deliver('state', sounding)) >= 10, 'a sounding voice did not start the frames');
    await session.deliver('state', stateSnapshot({}, { snap: { stage: -1, frac: 0, level: 0, playPos: -1 } }));
    // The bars fall by 8 % a frame: at rest within about 90 frames.
    await session.page.waitForTimeout(2500);
    assert.equal(await askedOver(), 0);
    assert.ok((await bars()).every(b => b === 'scaleY(0.18) 0.4'), (await bars()).join(', '));

    assert.ok(await askedOver(() => session.page.mouse.move(320, 310)) >= 1, 'input did not start the frames');
    assert.equal(await askedOver(), 0);
    assert.ok(await askedOver(() => session.page.setViewportSize({ width: 1000, height: 700 })) >= 1,
              'a new size did not start the frames');
  });
});

describe('settings menu', () => {
  test('the gear opens and closes it; a press outside closes it and still does its own work', async () => {
    await open();
    const state = () => session.page.evaluate(() => [document.getElementById('menu').hidden,
                                                     document.getElementById('gear').classList.contains('open')]);
    await session.page.click('#gear');
    assert.deepEqual(await state(), [false, true]);
    await session.page.click('#menu .mlbl');
    assert.deepEqual(await state(), [false, true], 'a press inside keeps it');
    await session.page.click('#gear');
    assert.deepEqual(await state(), [true, false]);

    await session.page.click('#gear');
    await session.page.click('#modeSeg [data-v="mono"]');
    assert.deepEqual(await state(), [true, false]);
    assert.deepEqual(await session.sent('param'), [{ id: 'mono', value: 1 }]);

    await session.page.click('#gear');
    await session.page.keyboard.press('Escape');
    assert.deepEqual(await state(), [true, false]);
  });

  test('"Window size" cycles 125, 150, 75 and 100 % and sends each scale', async () => {
    await open();
    await session.page.click('#gear');
    const shown = [];
    for (let i = 0; i < 4; i++) {
      await session.page.click('#miSize');
      shown.push(await text('#miSizeV'));
    }
    assert.deepEqual(shown, ['125%', '150%', '75%', '100%']);
    assert.deepEqual((await session.sent('resizeTo')).map(p => p.scale), [1.25, 1.5, 0.75, 1]);
    assert.equal(await isHidden('#menu'), false, 'the menu stays open');
  });

  test('each action row sends its event, closes the menu where it should and says what it did', async () => {
    const rows = [
      ['#miReset', [{ eventId: 'resetAll', payload: {} }], true, 'Settings reset'],
      ['#miDemo', [{ eventId: 'demo', payload: {} }], true, ''],
      ['#miWeb', [{ eventId: 'openUrl', payload: {} }], true, ''],
      ['#miFold', [{ eventId: 'param', payload: { id: 'foldRoot', value: 0 } }], false, 'Root at the recorded octave'],
      ['#miNames', [{ eventId: 'param', payload: { id: 'stdNames', value: 1 } }], false, ''],
      ['#miAbout', [], true, ''],
    ];
    for (const [row, events, closes, notice] of rows) {
      await open();
      await session.page.click('#gear');
      await session.page.click(row);
      assert.deepEqual(await eventsBut('ready'), events, row);
      assert.equal(await isHidden('#menu'), closes, row);
      assert.equal(await text('#toast'), notice, row);
      if (row === '#miAbout') assert.equal(await isHidden('#aboutModal'), false);
      if (row === '#miFold') {
        await session.page.click('#miFold');
        assert.equal(await text('#toast'), 'Root kept in octave 4');
        assert.equal(await text('#miFoldV'), 'On');
      }
      if (row === '#miNames') assert.equal(await text('#miNamesV'), 'STD · C4');
      await session.close();
    }
    session = await openPage(browser);
  });
});

describe('about box', () => {
  test('"Website" opens the home page and keeps the box; Close, the backdrop and Escape hide it', async () => {
    await open();
    const show = async () => {
      await session.page.click('#gear');
      await session.page.click('#miAbout');
      assert.equal(await isHidden('#aboutModal'), false);
    };
    await show();
    await session.page.click('#aboutWeb');
    assert.deepEqual(await eventsBut('ready'), [{ eventId: 'openUrl', payload: {} }]);
    assert.equal(await isHidden('#aboutModal'), false);
    await session.page.click('#aboutClose');
    assert.equal(await isHidden('#aboutModal'), true);

    await show();
    await session.page.mouse.click(20, 580);
    assert.equal(await isHidden('#aboutModal'), true, 'a press on the backdrop');
    await show();
    await session.page.click('#aboutModal .m-title');
    assert.equal(await isHidden('#aboutModal'), false, 'a press inside the box');
    await session.page.keyboard.press('Escape');
    assert.equal(await isHidden('#aboutModal'), true, 'Escape');
  });
});

describe('save-preset modal', () => {
  const stored = key => session.page.evaluate(k => JSON.parse(localStorage.getItem(k) || 'null'), key);

  async function save(kind, name) {
    await session.page.evaluate(k => document.getElementById(k === 'fx' ? 'fxSave' : 'savePreset').click(), kind);
    await session.page.waitForFunction(() => document.activeElement === document.getElementById('presetName'));
    await session.page.fill('#presetName', name);
    await session.page.keyboard.press('Enter');
  }

  test('names are trimmed and cut to 20 characters; built-in names are refused', async () => {
    await open();
    const values = { attack: 0.5, decay: 1.25, sustain: 0.5, release: 2, curveA: 0.25, curveD: -0.5, curveR: 0.75 };
    await session.deliver('state', stateSnapshot(values));

    await save('env', 'Pad');
    assert.equal(await text('#toast'), 'That name is taken');
    assert.equal(await isHidden('#saveModal'), false, 'the modal stays open');
    assert.equal(await stored('tonvale.presets.v1'), null);

    await session.page.fill('#presetName', '   Lead   ');
    await session.page.click('#saveOk');
    assert.equal(await isHidden('#saveModal'), true);
    assert.equal(await text('#toast'), 'Saved “Lead”');

    // Set directly, past the field's own length limit, as a script or a paste can:
    // the name is trimmed before it is cut, so the leading spaces cost no letters.
    await session.page.evaluate(() => document.getElementById('savePreset').click());
    await session.page.waitForFunction(() => document.activeElement === document.getElementById('presetName'));
    await session.page.$eval('#presetName', el => { el.value = '   abcdefghijklmnopqrstuvwxy  '; });
    await session.page.click('#saveOk');
    assert.equal(await text('#toast'), 'Saved “abcdefghijklmnopqrst”');
    assert.deepEqual(await stored('tonvale.presets.v1'), { Lead: values, abcdefghijklmnopqrst: values });
    assert.equal(await session.page.$eval('#presets .chip.on', el => el.dataset.name), 'abcdefghijklmnopqrst');
  });

  test('an empty name saves nothing; a user name is replaced without asking', async () => {
    await open();
    await save('fx', '   ');
    assert.equal(await isHidden('#saveModal'), false);
    assert.equal(await session.page.evaluate(() => document.activeElement.id), 'presetName');
    await session.page.click('#saveCancel');

    await save('fx', 'Clean');
    assert.equal(await text('#toast'), 'That name is taken');
    await session.page.keyboard.press('Escape');
    assert.equal(await isHidden('#saveModal'), true);

    await save('fx', 'Mine');
    await session.deliver('state', stateSnapshot({ dlyFb: 0.75, fxOrder: 3 }));
    await save('fx', 'Mine');
    assert.equal(await text('#toast'), 'Saved “Mine”');
    const mine = (await stored('tonvale.fxpresets.v1')).Mine;
    assert.equal(Object.keys(mine).length, 26);
    assert.equal(mine.dlyFb, Math.fround(0.75));
    assert.equal(mine.fxOrder, 3);
    assert.equal(await session.page.$eval('#fxPreset', el => el.value), 'Mine');
    assert.equal(await session.page.$eval('#saveTitle', el => el.textContent), 'Save effect preset');
  });

  test('Escape in the field closes only the modal; Escape elsewhere leaves the modal open', async () => {
    await open();
    await save('env', '');
    await session.page.click('#saveTitle');
    await session.page.keyboard.press('Escape');
    assert.equal(await isHidden('#saveModal'), false);
    await session.page.focus('#presetName');
    await session.page.keyboard.press('z');
    assert.equal(await session.page.inputValue('#presetName'), 'z');
    await session.page.keyboard.press('Escape');
    assert.equal(await isHidden('#saveModal'), true);
    assert.deepEqual(await eventsBut('ready'), [], 'no key reached the computer keyboard');
  });
});

test('a second notice within 1800 ms replaces the first and stays 1800 ms from its own start', async () => {
  await open({ clock: true });
  const shown = () => session.page.$eval('#toast', el => [el.textContent, el.classList.contains('show')]);
  await session.page.click('#gear');
  await session.page.click('#miFold');
  await session.page.clock.runFor(1000);
  await session.page.click('#miFold');
  assert.deepEqual(await shown(), ['Root kept in octave 4', true]);
  await session.page.clock.runFor(1700);
  assert.deepEqual(await shown(), ['Root kept in octave 4', true]);
  await session.page.clock.runFor(200);
  assert.deepEqual(await shown(), ['Root kept in octave 4', false]);
});

test('a notice from the native side shows its text for 8 s; one without text shows nothing', async () => {
  await open({ clock: true });
  const shown = () => session.page.$eval('#toast', el => [el.textContent, el.classList.contains('show')]);
  for (const odd of [{}, { text: '' }, { text: 42 }, null]) await session.deliver('notice', odd);
  assert.deepEqual(await shown(), ['', false]);
  await session.deliver('notice', { text: 'No audio device: choose one in Options → Audio/MIDI Settings' });
  await session.page.clock.runFor(7900);
  assert.deepEqual(await shown(), ['No audio device: choose one in Options → Audio/MIDI Settings', true]);
  await session.page.clock.runFor(200);
  assert.equal((await shown())[1], false);
});
