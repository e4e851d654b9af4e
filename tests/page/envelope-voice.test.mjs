// The envelope panel (graph geometry, handles, play dot, presets in storage) and the
// voice panel's hint.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, stateSnapshot, withBrowser } from './harness.mjs';
import { box, clearEmitted, last, paramsSent, pointerAt } from './panel-helpers.mjs';

const pages = withBrowser();

const withPage = (fn, options = {}) => pages.run(options, fn);

const near = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} is not ${b} ± ${tol}`);

// The graph as drawn: the stroke's points and the handles' places in graph units.
async function graph(session) {
  return session.page.evaluate(() => {
    const d = document.querySelector('#env .stroke').getAttribute('d');
    const points = d.slice(1).split(' L').map(p => p.split(',').map(Number));
    const handles = {};
    for (const h of document.querySelectorAll('#handles .handle'))
      handles[h.dataset.h] = [parseFloat(h.style.left) * 2.6, parseFloat(h.style.top) * 0.8];
    return { points, handles, fill: document.querySelector('#env .fill').getAttribute('d') };
  });
}

describe('the envelope graph', () => {
  test('at the default values', async () => {
    await withPage(async session => {
      const { points, handles, fill } = await graph(session);
      assert.equal(points.length, 89);
      assert.deepEqual(points[0], [2, 77]);
      near(handles.A[0], 2.703, 0.002, 'x1');
      near(handles.D[0], 80.445, 0.002, 'x2');
      near(points[59][0], 192.365, 0.01, 'x3');
      assert.deepEqual(points[88], [258, 77]);
      near(handles.A[1], 3, 1e-3, 'attack top');
      near(handles.D[1], 77, 1e-3, 'sustain line at sustain 0');
      assert.match(fill, / L258\.00,77\.00 L2\.00,77\.00 Z$/);
      // 29 points per curved segment: the attack up to full level, the decay down to the
      // sustain line, the sustain end, the release down to silence.
      assert.deepEqual(points[29], [2.7, 3]);
      assert.deepEqual(points[30], points[29]);
      near(points[58][0], 80.445, 0.006, 'decay end');
      near(points[58][1], 77, 1e-9, 'decay end level');
      assert.deepEqual(points[60], points[59]);
    });
  });

  test('segment widths saturate: 6 s of release draw 70 units, 4 s of decay 64.2, 2 s of attack 44.4', async () => {
    await withPage(async session => {
      const widths = async values => {
        await session.deliver('state', stateSnapshot({ adsrOn: 1, ...values }));
        const { points } = await graph(session);
        // The sustain part always spans 46 units: it gives the scale.
        const k = (points[59][0] - points[58][0]) / 46;
        return { a: (points[29][0] - 2) / k, d: (points[58][0] - points[30][0]) / k, r: (points[88][0] - points[60][0]) / k };
      };
      const longest = await widths({ attack: 2, decay: 4, release: 6 });
      near(longest.a, 44.4, 0.05, 'attack');
      near(longest.d, 64.2, 0.05, 'decay');
      near(longest.r, 70, 0.05, 'release');
      const beyond = await widths({ attack: 2, decay: 4, release: 30 });
      near(beyond.r, 70, 0.05, 'release beyond 6 s');
      const shortest = await widths({ attack: 0.001, decay: 0.005, release: 0.005 });
      near(shortest.a, 0.14, 0.01, 'a 1 ms attack');
      near(shortest.d, 10.71, 0.05, 'a 5 ms decay');
    });
  });
});

describe('the envelope handles', () => {
  // Drags handle h to the fractions fx, fy of the handle layer (beyond it when outside 0..1).
  async function dragHandle(session, h, fx, fy) {
    const sel = `#handles [data-h="${h}"]`;
    const hb = await box(session, sel);
    const lb = await box(session, '#handles');
    await pointerAt(session, sel, 'pointerdown', hb.left + hb.width / 2, hb.top + hb.height / 2);
    await pointerAt(session, sel, 'pointermove', lb.left + fx * lb.width, lb.top + fy * lb.height);
    await pointerAt(session, sel, 'pointerup', lb.left + fx * lb.width, lb.top + fy * lb.height);
  }

  const DRAGS = [
    { name: '"D" to the top left gives the shortest decay and full sustain', h: 'D', to: [-0.2, -0.2], want: { decay: 0.005, sustain: 1 } },
    { name: '"A" to the far left gives the shortest attack', h: 'A', to: [-0.5, 0.5], want: { attack: 0.001 } },
    { name: '"A" to the far right gives at most 2 s', h: 'A', to: [1.5, 0.5], want: { attack: 2 } },
    { name: '"R" to the left gives the shortest release', h: 'R', to: [0, 0.5], want: { release: 0.005 } },
    { name: '"cA" to the top gives curve -1', h: 'cA', to: [0.01, -1], want: { curveA: -1 } },
    { name: '"cA" to the bottom gives curve +1', h: 'cA', to: [0.01, 2], want: { curveA: 1 } },
    { name: '"cA" at half height gives curve 0', h: 'cA', to: [0.01, 40 / 80], want: { curveA: 0 } },
  ];
  for (const c of DRAGS) {
    test(c.name, async () => {
      await withPage(async session => {
        await dragHandle(session, c.h, ...c.to);
        const p = await paramsSent(session);
        assert.deepEqual(p.adsrOn, [1], 'pressing a handle turns the envelope on');
        for (const [id, v] of Object.entries(c.want)) near(last(p[id]), v, 1e-9, id);
      });
    });
  }

  test('the decay and release curves do nothing while the sustain leaves them no height', async () => {
    await withPage(async session => {
      await session.deliver('state', stateSnapshot({ adsrOn: 1, sustain: 0.99 }));
      await dragHandle(session, 'cD', 0.2, 0.9);
      await session.deliver('state', stateSnapshot({ adsrOn: 1, sustain: 0.01 }));
      await dragHandle(session, 'cR', 0.9, 0.9);
      const p = await paramsSent(session);
      assert.equal(p.curveD, undefined);
      assert.equal(p.curveR, undefined);
      await session.deliver('state', stateSnapshot({ adsrOn: 1, sustain: 0.5 }));
      await dragHandle(session, 'cR', 0.9, 0.1);
      assert.ok((await paramsSent(session)).curveR !== undefined);
    });
  });

  test('while a handle is dragged arriving states do not move the envelope; a double-click restores Pluck', async () => {
    await withPage(async session => {
      const sel = '#handles [data-h="D"]';
      const hb = await box(session, sel);
      await pointerAt(session, sel, 'pointerdown', hb.left + hb.width / 2, hb.top + hb.height / 2);
      await session.deliver('state', stateSnapshot({ adsrOn: 1, decay: 3, sustain: 0.9 }));
      const during = (await graph(session)).handles.D;
      near(during[0], 80.445, 0.002, 'D stays');
      const knobText = id => session.page.$eval(`[data-k="${id}"] .kn-value`, el => el.textContent);
      assert.deepEqual([await knobText('decay'), await knobText('sustain')], ['350 ms', '0%'], 'the knobs wait too');
      await pointerAt(session, sel, 'pointerup', hb.left, hb.top);
      await session.deliver('state', stateSnapshot({ adsrOn: 1, decay: 3, sustain: 0.9 }));
      near((await graph(session)).handles.D[1], 77 - 74 * 0.9, 1e-3, 'the state after the drag is taken');
      assert.deepEqual([await knobText('decay'), await knobText('sustain')], ['3.00 s', '90%']);
      await clearEmitted(session);
      await session.page.dispatchEvent(sel, 'dblclick');
      assert.deepEqual(await session.sent('param'), [{ id: 'decay', value: 0.35 }, { id: 'sustain', value: 0 }]);
    });
  });

  test('the play dot follows the snapshot, and hides with the envelope off or nothing sounding', async () => {
    await withPage(async session => {
      const dot = () => session.page.evaluate(() => {
        const d = document.getElementById('envDot');
        return [d.classList.contains('on'), parseFloat(d.style.left) * 2.6, parseFloat(d.style.top) * 0.8];
      });
      const frame = () => session.page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
      const CASES = [
        { adsrOn: 1, snap: { stage: 2, frac: 3, level: 0.2, playPos: 0.1 }, want: [true, 192.365, 77] },
        { adsrOn: 1, snap: { stage: 0, frac: 0.5, level: 0.5, playPos: 0.1 }, want: [true, 2.3515, 40] },
        { adsrOn: 1, snap: { stage: 4, frac: 0.5, level: 0.1, playPos: 0.1 }, want: [true, 225.18, 69.6] },
        { adsrOn: 0, snap: { stage: 1, frac: 0.5, level: 0.5, playPos: 0.1 }, want: [false] },
        { adsrOn: 1, snap: { stage: -1, frac: 0, level: 0, playPos: -1 }, want: [false] },
      ];
      for (const c of CASES) {
        await session.deliver('state', stateSnapshot({ adsrOn: c.adsrOn }, { snap: c.snap }));
        await frame();
        const got = await dot();
        assert.equal(got[0], c.want[0], JSON.stringify(c));
        if (c.want[0]) { near(got[1], c.want[1], 0.01, 'x'); near(got[2], c.want[2], 0.01, 'y'); }
      }
    });
  });
});

describe('the envelope presets', () => {
  const chips = session => session.page.evaluate(() => [...document.querySelectorAll('#presets .chip')].map(
    c => (c.classList.contains('on') ? '*' : '') + c.dataset.name + (c.querySelector('.x') ? ' x' : '')));
  const stored = session => session.page.evaluate(() => localStorage.getItem('tonvale.presets.v1'));
  const seed = async (session, text) => {
    await session.page.evaluate(t => localStorage.setItem('tonvale.presets.v1', t), text);
    await session.page.reload({ waitUntil: 'load' });
  };
  const BASS = { attack: 0.01, decay: 0.5, sustain: 0.4, release: 0.3, curveA: 0, curveD: 0.2, curveR: 0 };

  test('list integer-like names first, then the others in the order they came', async () => {
    await withPage(async session => {
      await seed(session, JSON.stringify({ Zed: BASS, Bass: BASS, '012': BASS, 12: BASS, 7: BASS }));
      assert.deepEqual(await chips(session), ['808', 'Pluck', 'Pad', 'Stab', '7 x', '12 x', 'Zed x', 'Bass x', '012 x']);
    });
  });

  test('a saved preset named 12 is listed before one named Bass saved earlier, in storage too', async () => {
    await withPage(async session => {
      for (const name of ['Bass', '12']) {
        await session.page.click('#savePreset');
        await session.page.fill('#presetName', name);
        await session.page.click('#saveOk');
      }
      assert.deepEqual(await chips(session), ['808', 'Pluck', 'Pad', 'Stab', '*12 x', 'Bass x']);
      assert.deepEqual(Object.keys(JSON.parse(await stored(session))), ['12', 'Bass']);
    });
  });

  test('the four built-in presets send the values of their table', async () => {
    // attack, decay, sustain, release, curveA, curveD, curveR
    const BUILTIN = {
      Pluck: [0.002, 0.35, 0, 0.22, 0, 0, 0],
      Pad: [0.6, 1.2, 0.8, 1.6, 0, 0, 0],
      Stab: [0.004, 0.22, 0.25, 0.15, 0, 0.4, 0],
      808: [0.001, 1.1, 0, 0.4, 0, 0.6, 0.6],
    };
    await withPage(async session => {
      for (const [name, values] of Object.entries(BUILTIN)) {
        await clearEmitted(session);
        await session.page.click(`#presets .chip[data-name="${name}"]`);
        assert.deepEqual((await session.sent('param')).map(p => [p.id, p.value]),
                         [['adsrOn', 1], ...['attack', 'decay', 'sustain', 'release', 'curveA', 'curveD', 'curveR']
                           .map((id, i) => [id, values[i]])], name);
      }
    });
  });

  test('applying a preset turns the envelope on and sends its seven values in order', async () => {
    await withPage(async session => {
      await seed(session, JSON.stringify({ Half: { attack: 0.1, sustain: 0.5 } }));
      await session.page.click('#presets .chip[data-name="Stab"]');
      assert.deepEqual(await session.sent('param'), [
        { id: 'adsrOn', value: 1 }, { id: 'attack', value: 0.004 }, { id: 'decay', value: 0.22 }, { id: 'sustain', value: 0.25 },
        { id: 'release', value: 0.15 }, { id: 'curveA', value: 0 }, { id: 'curveD', value: 0.4 }, { id: 'curveR', value: 0 }]);
      assert.deepEqual((await chips(session)).filter(c => c.startsWith('*')), ['*Stab']);
      await clearEmitted(session);
      await session.page.click('#presets .chip[data-name="Half"]');
      assert.deepEqual((await session.sent('param')).map(p => p.value), [1, 0.1, 0, 0.5, 0, 0, 0, 0]);
      // A handle drag clears the mark; turning a knob does not.
      await session.page.click('#presets .chip[data-name="Pad"]');
      const knob = await box(session, '.knob-slot[data-k="attack"] svg');
      await session.page.mouse.move(knob.left + knob.width / 2, knob.top + knob.height / 2);
      await session.page.mouse.down();
      await session.page.mouse.move(knob.left + knob.width / 2, knob.top - 20);
      await session.page.mouse.up();
      assert.deepEqual((await chips(session)).filter(c => c.startsWith('*')), ['*Pad']);
      const hb = await box(session, '#handles [data-h="A"]');
      await pointerAt(session, '#handles [data-h="A"]', 'pointerdown', hb.left + 4, hb.top + 4);
      await pointerAt(session, '#handles [data-h="A"]', 'pointermove', hb.left + 10, hb.top + 4);
      await pointerAt(session, '#handles [data-h="A"]', 'pointerup', hb.left + 10, hb.top + 4);
      assert.deepEqual((await chips(session)).filter(c => c.startsWith('*')), []);
    });
  });

  test('deleting the marked preset leaves no mark; deleting another keeps it', async () => {
    await withPage(async session => {
      await seed(session, JSON.stringify({ Bass: BASS, Lead: BASS, Keys: BASS }));
      await session.page.click('#presets .chip[data-name="Lead"]');
      await session.page.click('#presets .chip[data-name="Bass"] .x');
      assert.deepEqual(await chips(session), ['808', 'Pluck', 'Pad', 'Stab', '*Lead x', 'Keys x']);
      await session.page.click('#presets .chip[data-name="Lead"] .x');
      assert.deepEqual(await chips(session), ['808', 'Pluck', 'Pad', 'Stab', 'Keys x']);
      assert.deepEqual(Object.keys(JSON.parse(await stored(session))), ['Keys']);
      // A click on the cross applies nothing.
      assert.deepEqual((await session.sent('param')).filter(p => p.id === 'attack').length, 1);
    });
  });

  const BROKEN = [
    { name: 'text that does not parse', text: '{"Bass": ' },
    { name: 'a value that is not an object', text: '[1, 2]' },
    { name: 'JSON null', text: 'null' },
  ];
  for (const c of BROKEN) {
    test(`stored ${c.name} gives an empty user set, replaced by the next write`, async () => {
      await withPage(async session => {
        await seed(session, c.text);
        assert.deepEqual(await chips(session), ['808', 'Pluck', 'Pad', 'Stab']);
        await session.page.click('#savePreset');
        await session.page.fill('#presetName', 'Mine');
        await session.page.keyboard.press('Enter');
        assert.deepEqual(Object.keys(JSON.parse(await stored(session))), ['Mine']);
      });
    });
  }

  test('a storage that throws leaves the presets working for the page', async () => {
    const session = await openPage(pages.browser);
    try {
      await session.page.evaluate(() => {
        Storage.prototype.getItem = () => { throw new Error('denied'); };
        Storage.prototype.setItem = () => { throw new Error('full'); };
      });
      await session.page.click('#savePreset');
      await session.page.fill('#presetName', 'Kept');
      await session.page.click('#saveOk');
      assert.deepEqual(await chips(session), ['808', 'Pluck', 'Pad', 'Stab', '*Kept x']);
      await session.page.click('#presets .chip[data-name="Kept"] .x');
      assert.deepEqual(await chips(session), ['808', 'Pluck', 'Pad', 'Stab']);
      assert.deepEqual(session.errors.map(String), []);
    } finally {
      await session.close();
    }
  });

  test('the wheel scrolls the chip row sideways and not the page', async () => {
    await withPage(async session => {
      const many = {};
      for (const n of ['Alpha', 'Bravo', 'Charlie', 'Delta', 'Echo']) many[n] = BASS;
      await seed(session, JSON.stringify(many));
      const row = await box(session, '#presets');
      await session.page.mouse.move(row.left + row.width / 2, row.top + row.height / 2);
      await session.page.mouse.wheel(0, 40);
      await session.page.waitForFunction(() => document.getElementById('presets').scrollLeft > 0);
      const left = await session.page.evaluate(() => document.getElementById('presets').scrollLeft);
      assert.equal(left, 40);
      await session.page.mouse.wheel(25, 0);
      await session.page.waitForFunction(() => document.getElementById('presets').scrollLeft !== 40);
      assert.equal(await session.page.evaluate(() => document.getElementById('presets').scrollLeft), 65);
    });
  });
});

describe('the voice panel', () => {
  const HINTS = [
    { glideOn: 0, mono: 1, legato: 1, hint: 'Turn on portamento to slide between notes.' },
    { glideOn: 0, mono: 0, legato: 0, hint: 'Turn on portamento to slide between notes.' },
    { glideOn: 1, mono: 1, legato: 1, hint: 'Slides only when notes overlap. Good for 808 slides.' },
    { glideOn: 1, mono: 1, legato: 0, hint: 'Every new note slides from the last pitch.' },
    { glideOn: 1, mono: 0, legato: 1, hint: 'A note slides only while its key is still held.' },
    { glideOn: 1, mono: 0, legato: 0, hint: 'Each voice slides from its own last pitch, so chords move freely.' },
  ];
  test('the hint, the dimmed glide row and the marked segments follow the three switches', async () => {
    await withPage(async session => {
      for (const c of HINTS) {
        await session.deliver('state', stateSnapshot({ glideOn: c.glideOn, mono: c.mono, legato: c.legato }));
        const got = await session.page.evaluate(() => ({
          hint: document.getElementById('glideHint').textContent,
          dim: document.getElementById('glideBox').classList.contains('dim'),
          mode: document.querySelector('#modeSeg .on').dataset.v, slide: document.querySelector('#glideSeg .on').dataset.v }));
        assert.deepEqual(got, { hint: c.hint, dim: !c.glideOn, mode: c.mono ? 'mono' : 'poly', slide: c.legato ? 'legato' : 'always' });
      }
    });
  });

  test('the segments and the switch send their parameters', async () => {
    await withPage(async session => {
      await session.page.click('#modeSeg [data-v="mono"]');
      await session.page.click('#glideSeg [data-v="legato"]');
      await session.page.click('#glSw');
      await session.page.click('#modeSeg [data-v="poly"]');
      assert.deepEqual(await session.sent('param'), [
        { id: 'mono', value: 1 }, { id: 'legato', value: 1 }, { id: 'glideOn', value: 1 }, { id: 'mono', value: 0 }]);
      assert.equal(await session.page.evaluate(() => document.getElementById('glideHint').textContent),
                   'A note slides only while its key is still held.');
    });
  });
});
