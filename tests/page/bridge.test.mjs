// The page's side of the bridge: "ready" at start-up, the "state" listener and the
// "news" listener of the second script block.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { emptySample, loadedSample, stateSnapshot, withPageSessions } from './harness.mjs';

const pages = withPageSessions();

const text = sel => pages.session.page.$eval(sel, el => el.textContent);

async function sampleView() {
  return pages.session.page.evaluate(() => ({
    fileName: document.getElementById('fileName').textContent,
    empty: document.getElementById('fileName').classList.contains('empty'),
    waveLoaded: document.getElementById('wrap').classList.contains('loaded'),
    removeDisabled: document.getElementById('clearBtn').disabled,
  }));
}

describe('start-up', () => {
  test('sends "ready" once, with an empty payload, after listening for "state" and "news"', async () => {
    // A while later, to see that nothing repeats it.
    await pages.session.page.waitForTimeout(300);
    assert.deepEqual(await pages.session.emitted(), [{ eventId: 'ready', payload: {} }]);
    assert.equal(await pages.session.listenerCount('state'), 1);
    assert.equal(await pages.session.listenerCount('news'), 1);
  });

  test('a reload is a new page that announces itself again', async () => {
    await pages.session.page.reload({ waitUntil: 'load' });
    assert.deepEqual(await pages.session.sent('ready'), [{}]);
  });
});

describe('a delivered "state" is applied', () => {
  test('the sample record shows and clears', async () => {
    assert.deepEqual(await sampleView(),
                     { fileName: 'No sample', empty: true, waveLoaded: false, removeDisabled: true });

    await pages.session.deliver('state', stateSnapshot({}, { sample: loadedSample({ name: 'kick.wav' }) }));
    assert.deepEqual(await sampleView(),
                     { fileName: 'kick.wav', empty: false, waveLoaded: true, removeDisabled: false });

    await pages.session.deliver('state', stateSnapshot({}, { sample: emptySample({ seq: 2, peaks: [] }) }));
    assert.deepEqual(await sampleView(),
                     { fileName: 'No sample', empty: true, waveLoaded: false, removeDisabled: true });
  });

  test('a loaded sample without a name, and a state without a sample record', async () => {
    await pages.session.deliver('state', stateSnapshot({}, { sample: loadedSample({ name: '' }) }));
    assert.equal(await text('#fileName'), 'sample');

    const noRecord = stateSnapshot();
    delete noRecord.sample;
    delete noRecord.snap;
    await pages.session.deliver('state', noRecord);
    assert.equal(await text('#fileName'), 'No sample');
  });

  test('parameter values and the host tempo reach the controls', async () => {
    const CASES = [
      { values: {}, hostBpm: 0,
        expect: { adsrSw: 'false', glSw: 'false', trimSw: 'true', bpm: '— BPM', oct: 'Oct 0', fold: 'On',
                  names: 'FL · C5', mode: 'poly', envDim: true } },
      { values: { adsrOn: 1, glideOn: 1, autoTrim: 0, rootShift: -12, foldRoot: 0, stdNames: 1, mono: 1 },
        hostBpm: 128.04,
        expect: { adsrSw: 'true', glSw: 'true', trimSw: 'false', bpm: '128 BPM', oct: 'Oct +1', fold: 'Off',
                  names: 'STD · C4', mode: 'mono', envDim: false } },
      { values: { rootShift: 5 }, hostBpm: 87.5,
        expect: { adsrSw: 'false', glSw: 'false', trimSw: 'true', bpm: '87.5 BPM', oct: '-5 st', fold: 'On',
                  names: 'FL · C5', mode: 'poly', envDim: true } },
    ];
    for (const c of CASES) {
      await pages.session.deliver('state', stateSnapshot(c.values, { hostBpm: c.hostBpm }));
      const view = await pages.session.page.evaluate(() => ({
        adsrSw: document.getElementById('adsrSw').getAttribute('aria-pressed'),
        glSw: document.getElementById('glSw').getAttribute('aria-pressed'),
        trimSw: document.getElementById('trimSw').getAttribute('aria-pressed'),
        bpm: document.getElementById('bpmPill').textContent,
        oct: document.getElementById('octSndTxt').textContent,
        fold: document.getElementById('miFoldV').textContent,
        names: document.getElementById('miNamesV').textContent,
        mode: document.querySelector('#modeSeg .on').dataset.v,
        envDim: document.getElementById('envBody').classList.contains('dim'),
      }));
      assert.deepEqual(view, c.expect, JSON.stringify(c.values));
    }
  });

  test('a state that repeats the last one, or differs only in "snap", is not applied again', async () => {
    const state = stateSnapshot({}, { sample: loadedSample({ name: 'kick.wav' }) });
    await pages.session.deliver('state', state);
    // Stand-in for a control that the user has just changed on the page.
    const scribble = () => pages.session.page.$eval('#fileName', el => { el.textContent = 'changed'; });

    await scribble();
    await pages.session.deliver('state', state);
    assert.equal(await text('#fileName'), 'changed');

    await pages.session.deliver('state', { ...state, snap: { stage: 2, frac: 0.5, level: 0.7, playPos: 0.3 } });
    assert.equal(await text('#fileName'), 'changed');

    await pages.session.deliver('state', { ...state, volume: Math.fround(0.5) });
    assert.equal(await text('#fileName'), 'kick.wav');
  });

  test('a note that begins from silence or from a release flashes the glow', async () => {
    const CASES = [
      { from: -1, to: 0, flash: true },
      { from: 3, to: 0, flash: true },
      { from: 3, to: 1, flash: true },
      { from: 3, to: 2, flash: true },
      { from: 0, to: 1, flash: false },
      { from: 2, to: 0, flash: false },
      { from: 3, to: 4, flash: false },
      { from: -1, to: -1, flash: false },
    ];
    const state = stateSnapshot();
    const snap = stage => ({ stage, frac: 0, level: 0.5, playPos: stage < 0 ? -1 : 0.1 });
    // Each flash starts by lighting the glow to 0.14; counting those counts the flashes.
    await pages.session.page.$eval('#glow', g => {
      window.__flashes = 0;
      Object.defineProperty(g.style, 'opacity', {
        get() { return this.getPropertyValue('opacity'); },
        set(v) { if (String(v) === '0.14') window.__flashes++; this.setProperty('opacity', v); },
      });
    });
    const flashes = () => pages.session.page.evaluate(() => window.__flashes);
    for (const c of CASES) {
      await pages.session.deliver('state', { ...state, snap: snap(c.from) });
      await pages.session.page.$eval('#glow', g => { g.removeAttribute('style'); });
      const before = await flashes();
      await pages.session.deliver('state', { ...state, snap: snap(c.to) });
      const flashed = await pages.session.page.$eval('#glow', g => g.style.transition.includes('opacity'));
      assert.equal(flashed, c.flash, `${c.from} -> ${c.to}`);
      assert.equal(await flashes() - before, c.flash ? 1 : 0, `${c.from} -> ${c.to}: flashes`);
    }
  });
});

describe('"news"', () => {
  const view = () => pages.session.page.evaluate(() => ({
    shown: !document.getElementById('news').hidden,
    cardOpen: !document.getElementById('newsCard').hidden,
    tag: document.getElementById('newsTag').textContent,
    title: document.getElementById('newsTitle').textContent,
    body: document.getElementById('newsBody').textContent,
    link: !document.getElementById('newsLink').hidden,
    markup: document.getElementById('newsCard').querySelectorAll('b, img, script').length,
  }));

  test('an item shows the dot with its texts as plain text', async () => {
    await pages.session.deliver('news', { id: 'n7', tag: 'UPDATE', title: '<b>1.1</b> is out', body: 'Faster & <img>',
                                    url: 'https://kestrand-audio.example/news/7' });
    assert.deepEqual(await view(), { shown: true, cardOpen: false, tag: 'UPDATE', title: '<b>1.1</b> is out',
                                     body: 'Faster & <img>', link: true, markup: 0 });

    await pages.session.deliver('news', { id: 'n8', tag: '', title: 'Hello', body: '', url: '' });
    assert.deepEqual(await view(), { shown: true, cardOpen: false, tag: 'NEWS', title: 'Hello', body: '',
                                     link: false, markup: 0 });
  });

  test('null, an empty id or a payload that is no object hides it again', async () => {
    for (const payload of [null, { id: '', tag: 'NEWS', title: 'x', body: '', url: '' }, 'n1', 3, []]) {
      await pages.session.deliver('news', { id: 'n1', tag: 'NEWS', title: 'x', body: '', url: '' });
      assert.equal((await view()).shown, true);
      await pages.session.deliver('news', payload);
      assert.equal((await view()).shown, false, JSON.stringify(payload));
    }
  });

  test('a new item closes an open card', async () => {
    await pages.session.deliver('news', { id: 'n1', tag: 'NEWS', title: 'x', body: '', url: '' });
    await pages.session.page.$eval('#newsCard', c => { c.hidden = false; });
    await pages.session.deliver('news', { id: 'n2', tag: 'NEWS', title: 'y', body: '', url: '' });
    assert.equal((await view()).cardOpen, false);
  });
});
