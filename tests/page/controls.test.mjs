// Switches, segmented choices and the texts that syncControls keeps in line with
// the page's model.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { loadedSample, stateSnapshot, withPageSessions } from './harness.mjs';

const pages = withPageSessions();

const text = sel => pages.session.page.$eval(sel, el => el.textContent);
const pressed = sel => pages.session.page.$eval(sel, el => el.getAttribute('aria-pressed'));
const onButtons = sel => pages.session.page.$eval(sel, el => Array.from(el.children).filter(b => b.classList.contains('on'))
                                                             .map(b => b.dataset.v));
const hasClass = (sel, cls) => pages.session.page.$eval(sel, (el, c) => el.classList.contains(c), cls);

describe('switches and segments send their parameter and show it at once', () => {
  const switches = [['#adsrSw', 'adsrOn', 0], ['#pingSw', 'dlyPing', 0], ['#glSw', 'glideOn', 0], ['#trimSw', 'autoTrim', 1]];

  test('a switch click flips its parameter', async () => {
    for (const [sel, , initial] of switches) {
      assert.equal(await pressed(sel), initial ? 'true' : 'false', sel);
      // Dispatched on the element itself: the panels' own layout is not what this checks.
      await pages.session.page.dispatchEvent(sel, 'click');
      assert.equal(await pressed(sel), initial ? 'false' : 'true', sel);
      await pages.session.page.dispatchEvent(sel, 'click');
    }
    assert.deepEqual(await pages.session.sent('param'), switches.flatMap(([, id, initial]) =>
      [{ id, value: 1 - initial }, { id, value: initial }]));
  });

  test('"Match volume" toggles like a switch', async () => {
    await pages.session.page.dispatchEvent('#satMatch', 'click');
    assert.equal(await hasClass('#satMatch', 'on'), false);
    assert.deepEqual(await pages.session.sent('param'), [{ id: 'satMatch', value: 0 }]);
  });

  test('segments send their choice; a click beside the buttons does nothing', async () => {
    await pages.session.page.click('#modeSeg [data-v="mono"]');
    await pages.session.page.click('#glideSeg [data-v="legato"]');
    await pages.session.page.click('#modeSeg', { position: { x: 1, y: 1 } });
    assert.deepEqual(await onButtons('#modeSeg'), ['mono']);
    assert.deepEqual(await onButtons('#glideSeg'), ['legato']);
    assert.deepEqual(await pages.session.sent('param'), [{ id: 'mono', value: 1 }, { id: 'legato', value: 1 }]);
  });

  test('the naming segment sends "stdNames" and renames the octaves', async () => {
    await pages.session.page.click('#nameSeg [data-v="std"]');
    assert.deepEqual(await pages.session.sent('param'), [{ id: 'stdNames', value: 1 }]);
    assert.deepEqual(await onButtons('#nameSeg'), ['std']);
    assert.equal(await text('#octTxt'), 'C4');
    assert.equal(await text('#miNamesV'), 'STD · C4');
  });
});

describe('a state moves every control', () => {
  test('"stdNames" from the native side switches the naming: MIDI 60 reads C4', async () => {
    const sample = loadedSample({ midi: 60, hasPitch: true });
    await pages.session.deliver('state', stateSnapshot({}, { sample }));
    assert.equal(await text('#noteBig'), 'C5');
    await pages.session.deliver('state', stateSnapshot({ stdNames: 1 }, { sample }));
    assert.equal(await text('#noteBig'), 'C4');
    assert.equal(await text('#octTxt'), 'C4');
    assert.deepEqual(await onButtons('#nameSeg'), ['std']);
    assert.deepEqual(await pages.session.sent('param'), [], 'a state is never echoed back');
  });

  test('the octave shift, tempo and menu texts', async () => {
    const cases = [
      [{ rootShift: -12 }, '#octSndTxt', 'Oct +1'], [{ rootShift: 5 }, '#octSndTxt', '-5 st'],
      [{ rootShift: 0 }, '#octSndTxt', 'Oct 0'], [{ rootShift: 24 }, '#octSndTxt', 'Oct -2'],
      [{ rootShift: -7 }, '#octSndTxt', '+7 st'],
      [{ hostBpm: 128.04 }, '#bpmPill', '128 BPM'], [{ hostBpm: 87.5 }, '#bpmPill', '87.5 BPM'],
      [{ hostBpm: 0 }, '#bpmPill', '— BPM'],
      [{ foldRoot: 0 }, '#miFoldV', 'Off'], [{ foldRoot: 1 }, '#miFoldV', 'On'],
    ];
    for (const [values, sel, want] of cases) {
      const { hostBpm = 0, ...params } = values;
      await pages.session.deliver('state', stateSnapshot(params, { hostBpm }));
      assert.equal(await text(sel), want, JSON.stringify(values));
    }
    assert.equal(await pages.session.page.$eval('#bpmPill', el => el.title), 'Tempo from the host, used by the note-synced delay');
  });

  test('the glide hint follows portamento, mode and legato', async () => {
    const cases = [
      [{ glideOn: 0, mono: 1, legato: 1 }, 'Turn on portamento to slide between notes.', true],
      [{ glideOn: 1, mono: 1, legato: 1 }, 'Slides only when notes overlap. Good for 808 slides.', false],
      [{ glideOn: 1, mono: 1, legato: 0 }, 'Every new note slides from the last pitch.', false],
      [{ glideOn: 1, mono: 0, legato: 1 }, 'A note slides only while its key is still held.', false],
      [{ glideOn: 1, mono: 0, legato: 0 }, 'Each voice slides from its own last pitch, so chords move freely.', false],
    ];
    for (const [values, hint, dim] of cases) {
      await pages.session.deliver('state', stateSnapshot(values));
      assert.equal(await text('#glideHint'), hint);
      assert.equal(await hasClass('#glideBox', 'dim'), dim);
      assert.deepEqual(await onButtons('#modeSeg'), [values.mono ? 'mono' : 'poly']);
    }
  });

  test('dimming and hiding follow their switches', async () => {
    const look = () => pages.session.page.evaluate(() => ({
      env: document.getElementById('envBody').classList.contains('dim'),
      panes: [0, 1, 2, 3].map(i => document.getElementById('pane' + i).classList.contains('dim')),
      timeHidden: document.querySelector('[data-k="dlyMs"]').hidden,
      spreadDim: document.querySelector('[data-k="dlySpread"]').classList.contains('dim'),
      autoTune: document.getElementById('autoBtn').classList.contains('on'),
    }));
    assert.deepEqual(await look(), { env: true, panes: [true, true, true, true], timeHidden: true, spreadDim: true,
                                     autoTune: true });
    await pages.session.deliver('state', stateSnapshot({ adsrOn: 1, dlyOn: 1, satOn: 1, dlySync: 0, dlyPing: 1, autoTune: 0 }));
    assert.deepEqual(await look(), { env: false, panes: [false, true, false, true], timeHidden: false, spreadDim: false,
                                     autoTune: false });
  });
});
