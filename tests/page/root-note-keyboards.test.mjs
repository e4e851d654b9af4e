// The root-note panel (tuning texts, meter, badge, root controls) and the two
// keyboards: the on-screen piano and the computer keys.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { stateSnapshot, withBrowser } from './harness.mjs';
import { box, clearEmitted, deliverLoaded, paramsSent, pointerAt } from './panel-helpers.mjs';

const pages = withBrowser();

const withPage = (fn, options = {}) => pages.run(options, fn);

async function tuning(session) {
  return session.page.evaluate(() => {
    const t = id => document.getElementById(id).textContent;
    const needle = document.getElementById('needle');
    return { note: t('noteBig'), sup: document.querySelector('#noteBig sup')?.textContent ?? null,
             cents: t('cents'), sub: t('sub'), badge: t('confTxt'),
             level: document.getElementById('conf').className, root: t('rootTxt'),
             needle: needle ? /translate\(([-\d.]+)px/.exec(needle.style.transform)?.[1] : null };
  });
}

describe('the tuning display', () => {
  const CASES = [
    { name: 'a root half-way up rounds to the note above, flat', sample: { midi: 57.5 },
      want: { note: 'A#4', sup: '4', cents: '−50¢ flat', sub: 'Corrected on playback', needle: '10' } },
    { name: 'a root just under half-way stays on the note below, sharp', sample: { midi: 57.49 },
      want: { note: 'A4', cents: '+49¢ sharp', needle: '188.2' } },
    { name: 'a root on a note is in tune', sample: { midi: 60 },
      want: { note: 'C5', cents: 'In tune', sub: 'No correction needed', needle: '100' } },
    { name: 'a shifted root is adjusted by hand', sample: { midi: 60 }, values: { rootShift: -12 },
      want: { note: 'C4', root: 'C4', sub: 'Adjusted by hand' } },
    { name: 'a fine tune rounding to a cent is adjusted by hand', sample: { midi: 60.1 }, values: { fine: 0.6 },
      want: { cents: '+10¢ sharp', sub: 'Adjusted by hand' } },
    { name: 'a fine tune rounding to 0 is none', sample: { midi: 60.1 }, values: { fine: 0.4 },
      want: { sub: 'Corrected on playback' } },
    { name: 'a sample without pitch', sample: { midi: 60, hasPitch: false },
      want: { note: 'C5', cents: 'No pitch found', sub: 'Set the root with − / +', badge: 'None', level: 'conf lo', needle: '100' } },
    { name: 'a clear pitch', sample: { confidence: 0.7 }, want: { badge: 'Clear', level: 'conf hi' } },
    { name: 'a fair pitch', sample: { confidence: 0.45 }, want: { badge: 'Fair', level: 'conf mid' } },
    { name: 'an unclear pitch', sample: { confidence: 0.44 }, want: { badge: 'Unclear', level: 'conf lo' } },
  ];
  for (const c of CASES) {
    test(c.name, async () => {
      await withPage(async session => {
        await deliverLoaded(session, c.values, c.sample);
        const got = await tuning(session);
        for (const [k, v] of Object.entries(c.want)) assert.equal(got[k], v, k);
      });
    });
  }

  test('no sample shows the waiting texts and forgets the root', async () => {
    await withPage(async session => {
      await deliverLoaded(session, {}, { midi: 64 });
      await session.deliver('state', stateSnapshot({}, { sample: { loaded: false, seq: 2, name: '', peaks: [] } }));
      assert.deepEqual(await tuning(session), { note: '—', sup: null, cents: 'Waiting', sub: 'Drop a sound to find its key',
                                                badge: '—', level: 'conf', root: '—', needle: '100' });
      assert.equal(await session.page.evaluate(() => document.getElementById('noteBig').classList.contains('empty')), true);
    });
  });

  test('the big note bumps only when the shown root changes', async () => {
    await withPage(async session => {
      const bumps = () => session.page.evaluate(() => window.__bumps);
      await session.page.evaluate(() => {
        window.__bumps = 0;
        new MutationObserver(() => { window.__bumps++; }).observe(document.getElementById('noteBig'), { childList: true });
      });
      await deliverLoaded(session, {}, { midi: 57.2 });
      await deliverLoaded(session, { volume: 0.5 }, { midi: 57.3 });
      assert.equal(await bumps(), 1);
      await deliverLoaded(session, {}, { midi: 58 });
      assert.equal(await bumps(), 2);
    });
  });

  test('standard naming names note 60 C4, on the keyboard too', async () => {
    await withPage(async session => {
      await deliverLoaded(session, { stdNames: 1 }, { midi: 60 });
      const got = await session.page.evaluate(() => ({
        note: document.getElementById('noteBig').textContent, oct: document.getElementById('octTxt').textContent,
        labels: [...document.querySelectorAll('#piano .klbl')].map(l => l.textContent) }));
      assert.deepEqual(got, { note: 'C4', oct: 'C4', labels: ['C3', 'C4', 'C5', 'C6'] });
      await deliverLoaded(session, { stdNames: 0 }, { midi: 60 });
      assert.equal(await session.page.evaluate(() => document.getElementById('octTxt').textContent), 'C5');
      assert.equal((await tuning(session)).note, 'C5');
    });
  });
});

// The glow behind the big note: a picture drawn for the note's box in the accent, which
// the style engine turns. What the picture holds, read back from its image address.
async function glowPicture(session) {
  return session.page.evaluate(async () => {
    const big = document.getElementById('noteBig');
    const cs = getComputedStyle(big, '::before');
    const out = { display: cs.display, box: [big.offsetWidth, big.offsetHeight] };
    const url = /^url\("(.*)"\)$/.exec(cs.backgroundImage)?.[1];
    if (!url) return out;
    const img = new Image();
    img.src = url;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    let peak = 0;
    let rgb = null;
    let edge = 0;
    for (let i = 0; i < px.length; i += 4) {
      const x = (i / 4) % c.width;
      const y = Math.floor(i / 4 / c.width);
      if (px[i + 3] > peak) [peak, rgb] = [px[i + 3], [px[i], px[i + 1], px[i + 2]]];
      if (x === 0 || y === 0 || x === c.width - 1 || y === c.height - 1) edge = Math.max(edge, px[i + 3]);
    }
    return { ...out, size: [c.width, c.height], peak, rgb, edge };
  });
}

// The note's panel region as the window shows it, its pixels as RGBA bytes.
async function notePixels(session) {
  const r = await session.page.$eval('.root-main', el => el.getBoundingClientRect().toJSON());
  const shot = await session.page.screenshot({ clip: { x: r.x - 20, y: r.y - 40, width: 200, height: 140 } });
  return session.page.evaluate(async b64 => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    c.getContext('2d').drawImage(img, 0, 0);
    return [...c.getContext('2d').getImageData(0, 0, c.width, c.height).data];
  }, shot.toString('base64'));
}

// The glow's turn as the page shows it, in degrees.
const glowAngle = page => page.evaluate(() => {
  const m = new DOMMatrix(getComputedStyle(document.getElementById('noteBig'), '::before').transform);
  return Math.round((Math.atan2(m.b, m.a) * 180 / Math.PI + 360) % 360 * 100) / 100 % 360;
});

describe('the glow behind the note', () => {
  test('shows only with a sample, as the blurred accent gradient it stands for, drawn again for a new box or theme', async () => {
    await withPage(async session => {
      assert.equal((await glowPicture(session)).display, 'none');
      await deliverLoaded(session, {}, { midi: 59.23 });
      const b4 = await glowPicture(session);
      assert.equal(b4.display, 'block');
      // The ellipse 12 x 4 px beyond the note's box and the blur's reach of 35 px around it,
      // which leaves nothing at the picture's edge.
      assert.deepEqual(b4.size, [b4.box[0] + 94, b4.box[1] + 78]);
      assert.ok(b4.edge <= 2, `edge alpha ${b4.edge}`);
      assert.ok(b4.peak >= 40 && b4.peak <= 102, `peak alpha ${b4.peak}`);
      b4.rgb.forEach((v, i) => assert.ok(Math.abs(v - [41, 151, 255][i]) <= 3, `colour ${b4.rgb}`));

      await deliverLoaded(session, {}, { midi: 61, seq: 2 });
      const wider = await glowPicture(session);
      assert.ok(wider.box[0] > b4.box[0], `C#5 is no wider than B4: ${wider.box} ${b4.box}`);
      assert.deepEqual(wider.size, [wider.box[0] + 94, wider.box[1] + 78]);

      await session.page.click('#gear');
      await session.page.click('#themes .tsw[data-t="ember"]');
      await session.page.click('#gear');
      const ember = await glowPicture(session);
      ember.rgb.forEach((v, i) => assert.ok(Math.abs(v - [255, 122, 47][i]) <= 3, `colour ${ember.rgb}`));
      await session.page.waitForFunction(() => !document.getElementById('app').classList.contains('swap'));

      // Side by side with the blur filter that it replaces, unturned: the same to the eye.
      // Asked for reduced motion, the glow stands unturned.
      await session.page.emulateMedia({ reducedMotion: 'reduce' });
      await session.page.waitForFunction(() => !document.getElementById('noteBig').style.getPropertyValue('--glow-turn'));
      assert.equal(await glowAngle(session.page), 0);
      const picture = await notePixels(session);
      await session.page.addStyleTag({ content: `.note::before { inset: -4px -12px; border-radius: 50%; filter: blur(14px);
        background: conic-gradient(rgba(var(--ar),0), rgba(var(--ar),.4), rgba(var(--ar),0) 45%, rgba(var(--ar),.25) 75%, rgba(var(--ar),0)); }` });
      const filtered = await notePixels(session);
      const worst = picture.reduce((m, v, i) => Math.max(m, Math.abs(v - filtered[i])), 0);
      assert.ok(worst <= 6, `a pixel differs by ${worst} of 255`);
    });
  });

  test('turns once every 7 s in 28 steps while a sample is loaded, and stands still under reduced motion', async () => {
    await withPage(async session => {
      await deliverLoaded(session, {}, { midi: 59.23 });
      // At each quarter second of the page's clock one step of 360/28 degrees, so soft a
      // glow hides it; after 7 s the same place again.
      const angles = [];
      for (let i = 0; i <= 28; i++) {
        angles.push(await glowAngle(session.page));
        await session.page.clock.runFor(250);
      }
      const steps = angles.slice(1).map((a, i) => (a - angles[i] + 360) % 360);
      assert.ok(steps.every(d => Math.abs(d - 360 / 28) < 0.02), angles.join(' '));
      assert.ok(Math.abs(angles[28] - angles[0]) < 0.02, angles.join(' '));
      // Between the quarter seconds it holds.
      await session.page.clock.runFor(125);
      const held = await glowAngle(session.page);
      await session.page.clock.runFor(124);
      assert.equal(await glowAngle(session.page), held);
    }, { clock: true });
    await withPage(async session => {
      await deliverLoaded(session, {}, { midi: 59.23 });
      assert.equal((await glowPicture(session)).display, 'block');
      const angles = [];
      for (let i = 0; i < 4; i++) {
        angles.push(await glowAngle(session.page));
        await session.page.waitForTimeout(300);
      }
      assert.deepEqual(angles, [0, 0, 0, 0]);
    }, { reducedMotion: 'reduce' });
  });
});

describe('the root controls', () => {
  test('do nothing without a sample, except Auto', async () => {
    await withPage(async session => {
      for (const id of ['#rootDown', '#rootUp', '#octSndDown', '#octSndUp']) await session.page.click(id);
      assert.deepEqual(await session.sent('param'), []);
      await session.page.click('#autoBtn');
      assert.deepEqual(await session.sent('param'), [{ id: 'autoTune', value: 0 }]);
    });
  });

  const STEPS = [
    { name: 'a semitone down', button: '#rootDown', shift: 0, want: -1 },
    { name: 'a semitone up at the limit', button: '#rootUp', shift: 24, want: 24 },
    { name: 'an octave up lowers the root', button: '#octSndUp', shift: 0, want: -12 },
    { name: 'an octave up near the limit moves fewer semitones', button: '#octSndUp', shift: -20, want: -24 },
    { name: 'an octave down', button: '#octSndDown', shift: 5, want: 17 },
  ];
  for (const c of STEPS) {
    test(c.name, async () => {
      await withPage(async session => {
        await deliverLoaded(session, { rootShift: c.shift }, { midi: 60 });
        await session.page.click(c.button);
        assert.deepEqual(await session.sent('param'), [{ id: 'rootShift', value: c.want }]);
        const root = await session.page.evaluate(() => document.querySelector('#piano .root-dot')?.parentElement.dataset.note);
        const shown = 60 + c.want;
        assert.equal(root, shown >= 48 && shown <= 84 ? String(shown) : undefined);
      });
    });
  }

  test('Auto turned on zeroes the shift and the fine tune; turned off keeps them', async () => {
    await withPage(async session => {
      await deliverLoaded(session, { autoTune: 0, rootShift: 3, fine: 20 }, { midi: 60 });
      await session.page.click('#autoBtn');
      assert.deepEqual(await session.sent('param'), [
        { id: 'autoTune', value: 1 }, { id: 'rootShift', value: 0 }, { id: 'fine', value: 0 }]);
      assert.equal(await session.page.evaluate(() => document.getElementById('autoBtn').classList.contains('on')), true);
      await clearEmitted(session);
      await session.page.click('#autoBtn');
      assert.deepEqual(await session.sent('param'), [{ id: 'autoTune', value: 0 }]);
    });
  });
});

// The piano's keys: [note, class] in document order.
async function keys(session) {
  return session.page.evaluate(() => [...document.getElementById('piano').children].map(k => [Number(k.dataset.note), k.className]));
}

describe('the piano', () => {
  const SPANS = [
    { oct: 0, clicks: [], lo: 48, hi: 84, a: 60, label: 'C5' },
    { oct: -3, clicks: Array(4).fill('#octDown'), lo: 12, hi: 48, a: 24, label: 'C2' },
    { oct: 3, clicks: Array(4).fill('#octUp'), lo: 84, hi: 120, a: 96, label: 'C8' },
  ];
  for (const c of SPANS) {
    test(`at octave ${c.oct} spans ${c.lo}..${c.hi} and the key A plays ${c.a}`, async () => {
      await withPage(async session => {
        for (const id of c.clicks) await session.page.click(id);
        const k = await keys(session);
        const notes = k.map(([n]) => n).sort((x, y) => x - y);
        assert.equal(notes[0], c.lo);
        assert.equal(notes[notes.length - 1], c.hi);
        assert.equal(k.filter(([, cls]) => cls.startsWith('wk')).length, 22);
        assert.equal(k.filter(([, cls]) => cls.startsWith('bk')).length, 15);
        assert.equal(await session.page.evaluate(() => document.getElementById('octTxt').textContent), c.label);
        await session.page.keyboard.press('KeyA');
        await session.page.keyboard.press('Semicolon');
        assert.deepEqual((await session.sent('noteOn')).map(e => e.note), [c.a, c.a + 16]);
      });
    });
  }

  test('black keys sit over the boundary after the white key below them', async () => {
    await withPage(async session => {
      const placed = await session.page.evaluate(() => {
        const white = [...document.querySelectorAll('#piano .wk')].map(k => Number(k.dataset.note));
        return [...document.querySelectorAll('#piano .bk')].map(k => [white.indexOf(Number(k.dataset.note) - 1),
                                                                       parseFloat(k.style.left), parseFloat(k.style.width)]);
      });
      const ww = 100 / 22;
      for (const [wi, left, width] of placed) {
        assert.ok(wi >= 0);
        assert.ok(Math.abs(left - ((wi + 1) * ww - 0.31 * ww)) < 1e-3 && Math.abs(width - 0.62 * ww) < 1e-3);
      }
    });
  });

  test('the velocity follows the press height: 0.3 at the top of a key, 1 at its front edge', async () => {
    await withPage(async session => {
      for (const [fy, want] of [[0, 0.3], [0.1, 0.3], [0.65, 0.65], [0.9999, 1]]) {
        const b = await box(session, '#piano .wk[data-note="60"]');
        const x = b.left + b.width / 2;
        await pointerAt(session, '#piano .wk[data-note="60"]', 'pointerdown', x, b.top + fy * b.height);
        await pointerAt(session, '#piano', 'pointerup', x, b.top + fy * b.height);
        const vel = (await session.sent('noteOn')).pop().vel;
        assert.ok(Math.abs(vel - want) < 1e-3, `at ${fy}: ${vel}`);
      }
    });
  });

  for (const button of ['right', 'middle']) {
    test(`the ${button} button plays no key, pressed or slid`, async () => {
      await withPage(async session => {
        const c = await box(session, '#piano .wk[data-note="60"]');
        const e = await box(session, '#piano .wk[data-note="64"]');
        const y = c.top + c.height * 0.85;
        await session.page.mouse.move(c.left + c.width / 2, y);
        await session.page.mouse.down({ button });
        await session.page.mouse.move(e.left + e.width / 2, y, { steps: 6 });
        await session.page.mouse.up({ button });
        assert.deepEqual((await session.emitted()).filter(x => x.eventId.startsWith('note')), []);
        assert.deepEqual((await keys(session)).filter(([, cls]) => cls.includes('down')), []);
      });
    });
  }

  test('moving the held pointer plays a glissando: the new note starts before the old one stops', async () => {
    await withPage(async session => {
      const c = await box(session, '#piano .wk[data-note="60"]');
      const e = await box(session, '#piano .wk[data-note="64"]');
      const y = c.top + c.height * 0.85;
      await session.page.mouse.move(c.left + c.width / 2, y);
      await session.page.mouse.down();
      await session.page.mouse.move(e.left + e.width / 2, y, { steps: 6 });
      await session.page.mouse.move(e.left + e.width / 2, c.top - 40); // outside the piano: no change
      await session.page.mouse.up();
      const notes = (await session.emitted()).filter(x => x.eventId.startsWith('note')).map(x => `${x.eventId} ${x.payload.note}`);
      assert.deepEqual(notes, ['noteOn 60', 'noteOn 62', 'noteOff 60', 'noteOn 64', 'noteOff 62', 'noteOff 64']);
      assert.deepEqual((await keys(session)).filter(([, cls]) => cls.includes('down')), []);
    });
  });
});

describe('the computer keyboard', () => {
  const keyEvent = (session, type, code, init = {}) =>
    session.page.evaluate(([t, c, i]) => window.dispatchEvent(new KeyboardEvent(t, { code: c, bubbles: true, cancelable: true, ...i })),
                          [type, code, init]);
  const notes = async session => (await session.emitted()).filter(x => x.eventId.startsWith('note'))
                                                          .map(x => `${x.eventId} ${x.payload.note}`);

  test('a key released after an octave change stops the note it started', async () => {
    await withPage(async session => {
      await session.page.keyboard.down('KeyA');
      await session.page.keyboard.press('KeyX');
      await session.page.keyboard.up('KeyA');
      await session.page.keyboard.press('KeyA');
      assert.deepEqual(await notes(session), ['noteOn 60', 'noteOff 60', 'noteOn 72', 'noteOff 72']);
    });
  });

  test('auto-repeats play nothing more, while Z repeats walk down to octave -3', async () => {
    await withPage(async session => {
      await keyEvent(session, 'keydown', 'KeyS');
      await keyEvent(session, 'keydown', 'KeyS', { repeat: true });
      await keyEvent(session, 'keydown', 'KeyS');
      for (let i = 0; i < 6; i++) await keyEvent(session, 'keydown', 'KeyZ', { repeat: i > 0 });
      assert.equal(await session.page.evaluate(() => document.getElementById('octTxt').textContent), 'C2');
      await keyEvent(session, 'keyup', 'KeyS');
      assert.deepEqual(await notes(session), ['noteOn 62', 'noteOff 62']);
    });
  });

  test('pointer and key share one pressed look: the first release stops the note', async () => {
    await withPage(async session => {
      const isDown = () => session.page.evaluate(() => document.querySelector('#piano [data-note="60"]').classList.contains('down'));
      await keyEvent(session, 'keydown', 'KeyA');
      assert.equal(await isDown(), true);
      const b = await box(session, '#piano .wk[data-note="60"]');
      await session.page.mouse.click(b.left + b.width / 2, b.top + b.height * 0.8);
      assert.equal(await isDown(), false);
      await keyEvent(session, 'keyup', 'KeyA');
      assert.deepEqual(await notes(session), ['noteOn 60', 'noteOn 60', 'noteOff 60', 'noteOff 60']);
    });
  });

  test('losing the window focus releases every held key', async () => {
    await withPage(async session => {
      await keyEvent(session, 'keydown', 'KeyA');
      await keyEvent(session, 'keydown', 'KeyE');
      await session.page.evaluate(() => window.dispatchEvent(new Event('blur')));
      await keyEvent(session, 'keyup', 'KeyA');
      assert.deepEqual(await notes(session), ['noteOn 60', 'noteOn 63', 'noteOff 60', 'noteOff 63']);
    });
  });

  test('plays nothing with Ctrl, Alt or Meta held, or for unmapped keys, whose defaults stay', async () => {
    await withPage(async session => {
      for (const mod of ['ctrlKey', 'altKey', 'metaKey']) await keyEvent(session, 'keydown', 'KeyA', { [mod]: true });
      await keyEvent(session, 'keydown', 'KeyX', { ctrlKey: true });
      const prevented = await session.page.evaluate(() => {
        const ev = new KeyboardEvent('keydown', { code: 'KeyQ', bubbles: true, cancelable: true });
        window.dispatchEvent(ev);
        return ev.defaultPrevented;
      });
      assert.equal(prevented, false);
      assert.deepEqual(await notes(session), []);
      assert.equal(await session.page.evaluate(() => document.getElementById('octTxt').textContent), 'C5');
    });
  });

  test('plays nothing while a preset name is typed or a select box has the focus', async () => {
    await withPage(async session => {
      await session.page.click('#savePreset');
      await session.page.waitForFunction(() => document.activeElement === document.getElementById('presetName'));
      await session.page.keyboard.type('Ask');
      await session.page.keyboard.press('Escape');
      await session.page.focus('#fxPreset');
      await session.page.keyboard.press('KeyA');
      await session.page.keyboard.press('KeyZ');
      assert.deepEqual(await notes(session), []);
      assert.equal(await session.page.evaluate(() => document.getElementById('octTxt').textContent), 'C5');
      assert.ok((await paramsSent(session)).attack === undefined);
    });
  });
});
