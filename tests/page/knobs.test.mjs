// The rotary knobs: value texts, the mapping between value and dial position, and
// every way to turn them (drag, Shift drag, wheel, arrow keys, double-click).

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { stateSnapshot, withPageSessions } from './harness.mjs';

const pages = withPageSessions();

const knobText = id => pages.session.page.$eval(`[data-k="${id}"] .kn-value`, el => el.textContent);
const paramsSent = async id => (await pages.session.sent('param')).filter(p => p.id === id).map(p => p.value);

// Where the dial of a knob sits on the screen, for pointer gestures.
async function dialCentre(id) {
  const box = await pages.session.page.locator(`[data-k="${id}"] .kn-dial`).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function dragDial(id, dy, { shift = false } = {}) {
  const { x, y } = await dialCentre(id);
  const mouse = pages.session.page.mouse;
  if (shift) await pages.session.page.keyboard.down('Shift');
  await mouse.move(x, y);
  await mouse.down();
  // In steps, as a hand would move; upward is positive dy.
  for (let i = 1; i <= 10; i++) await mouse.move(x, y - (dy * i) / 10);
  await mouse.up();
  if (shift) await pages.session.page.keyboard.up('Shift');
}

// The value/position law of every knob: n = ((v - min) / (max - min))^(1/curve).
const fromNorm = (k, n) => k.min + (k.max - k.min) * n ** k.curve;
const toNorm = (k, v) => Math.min(1, Math.max(0, (v - k.min) / (k.max - k.min))) ** (1 / k.curve);
const ATTACK = { min: 0.001, max: 2, curve: 3 };

describe('value texts', () => {
  const cases = [
    ['attack', 0.5, '500 ms'], ['attack', 1.234, '1.23 s'], ['decay', 0.0004, '0 ms'],
    ['sustain', 0.456, '46%'], ['sustain', 0.006, '1%'],
    ['glide', 1.5, '1.50 s'],
    ['dlyMs', 1234.6, '1235 ms'], ['dlyMs', 10, '10 ms'],
    ['revLo', 24.9, 'Off'], ['revLo', 25, '25 Hz'], ['revLo', 400.5, '401 Hz'],
    ['revHi', 19600, 'Off'], ['revHi', 19500, '20k'], ['revHi', 1500, '1.5k'], ['revHi', 12000, '12k'],
    ['volume', 0.8, '-1.9 dB'], ['volume', 0.02, '−∞'], ['volume', 1, '1.9 dB'],
    ['fine', 3.2, '+3¢'], ['fine', -3.6, '-4¢'], ['fine', 0, '0¢'], ['fine', 2.5, '+3¢'],
  ];
  test('each knob writes its value as its table says', async () => {
    for (const [id, value, text] of cases) {
      await pages.session.deliver('state', stateSnapshot({ [id]: value }));
      assert.equal(await knobText(id), text, `${id} = ${value}`);
    }
  });
});

describe('turning a knob', () => {
  test('a plain drag covers the whole range in 200 px and a Shift drag in 800 px', async () => {
    await pages.session.deliver('state', stateSnapshot({ volume: 0 }));
    await dragDial('volume', 100);
    let sent = await paramsSent('volume');
    assert.ok(Math.abs(sent.at(-1) - 0.5) < 1e-9, `${sent.at(-1)} after 100 px`);
    await dragDial('volume', 150);
    sent = await paramsSent('volume');
    assert.equal(sent.at(-1), 1, 'stops at the top of the range');
    assert.equal(await knobText('volume'), '1.9 dB');

    // A state unlike the last, or the page would not apply it.
    await pages.session.deliver('state', stateSnapshot({ volume: 0, revAmt: 0.5 }));
    await dragDial('volume', 400, { shift: true });
    sent = await paramsSent('volume');
    assert.ok(Math.abs(sent.at(-1) - 0.5) < 1e-9, `${sent.at(-1)} after 400 px with Shift`);
  });

  test('the wheel steps by 0.025 of the range, by 0.005 with Shift, and the page stays put', async () => {
    await pages.session.deliver('state', stateSnapshot({ sustain: 0.5 }));
    const { x, y } = await dialCentre('sustain');
    await pages.session.page.mouse.move(x, y);
    await pages.session.page.mouse.wheel(0, -100);
    await pages.session.page.mouse.wheel(0, 100);
    await pages.session.page.mouse.wheel(0, 100);
    await pages.session.page.keyboard.down('Shift');
    await pages.session.page.mouse.wheel(0, -100);
    await pages.session.page.keyboard.up('Shift');
    const sent = await paramsSent('sustain');
    assert.deepEqual(sent.map(v => Math.round(v * 1000) / 1000), [0.525, 0.5, 0.475, 0.48]);
    assert.equal(await pages.session.page.evaluate(() => document.scrollingElement.scrollTop), 0);
  });

  test('arrow keys step by 0.04, by 0.01 with Shift, and go no further than the knob', async () => {
    await pages.session.page.evaluate(() => {
      document.documentElement.dataset.keysSeen = '';
      document.addEventListener('keydown', e => { document.documentElement.dataset.keysSeen += e.key + ' '; });
    });
    await pages.session.deliver('state', stateSnapshot({ dlyFb: 0.45 }));
    await pages.session.page.focus('[data-k="dlyFb"]');
    for (const key of ['ArrowUp', 'ArrowRight', 'ArrowDown', 'ArrowLeft', 'ArrowLeft', 'Shift+ArrowUp'])
      await pages.session.page.keyboard.press(key);
    const sent = await paramsSent('dlyFb');
    // The feedback knob spans 0 to 0.9, so a step of 0.04 is 0.036.
    assert.deepEqual(sent.map(v => Math.round(v * 10000) / 10000), [0.486, 0.522, 0.486, 0.45, 0.414, 0.423]);
    assert.equal(await pages.session.page.evaluate(() => document.documentElement.dataset.keysSeen.includes('Arrow')), false);
  });

  test('what a knob sends is rounded where its table says, while the knob keeps its own value', async () => {
    for (const [id, value, text, sends] of [['dlyMs', 1234.6, '1235 ms', 1235], ['fine', 3.2, '+3¢', 3]]) {
      await pages.session.deliver('state', stateSnapshot({ [id]: value, dlySync: 0 }));
      await pages.session.page.focus(`[data-k="${id}"]`);
      await pages.session.page.keyboard.press('ArrowUp');
      await pages.session.page.keyboard.press('ArrowDown');
      assert.equal((await paramsSent(id)).at(-1), sends, id);
      assert.equal(await knobText(id), text, id);
    }
  });

  test('a double-click sends the default, even when the knob already shows it', async () => {
    const { x, y } = await dialCentre('volume');
    await pages.session.page.mouse.dblclick(x, y);
    await pages.session.page.mouse.dblclick(x, y);
    assert.deepEqual(await paramsSent('volume'), [0.8, 0.8]);
    await pages.session.deliver('state', stateSnapshot({ fine: 40 }));
    const fine = await dialCentre('fine');
    await pages.session.page.mouse.dblclick(fine.x, fine.y);
    assert.equal((await paramsSent('fine')).at(-1), 0);
  });

  test('a state never moves the knob the user is dragging', async () => {
    const { x, y } = await dialCentre('volume');
    await pages.session.page.mouse.move(x, y);
    await pages.session.page.mouse.down();
    await pages.session.page.mouse.move(x, y - 40);
    const dragged = await knobText('volume');
    assert.notEqual(dragged, '-1.9 dB');
    await pages.session.deliver('state', stateSnapshot({ volume: 0.8, revAmt: 0.8 }));
    assert.equal(await knobText('volume'), dragged);
    assert.equal(await knobText('revAmt'), '80%');
    await pages.session.page.mouse.up();
  });
});

describe('the dial', () => {
  const geometry = id => pages.session.page.$eval(`[data-k="${id}"]`, el => ({
    role: el.getAttribute('role'), label: el.getAttribute('aria-label'), tab: el.tabIndex,
    arc: el.querySelector('.kn-val').getAttribute('d') || '',
    ptr: ['x1', 'y1', 'x2', 'y2'].map(a => el.querySelector('.kn-ptr').getAttribute(a)).join(' '),
    name: el.querySelector('.kn-label').textContent,
  }));

  test('sweeps from -135 to +135 degrees, the bipolar fine knob from the top', async () => {
    await pages.session.deliver('state', stateSnapshot({ attack: 2, sustain: 0, fine: 0 }));
    const full = await geometry('attack');
    assert.deepEqual(full, { role: 'slider', label: 'Attack', tab: 0, name: 'Attack',
                             arc: 'M 14.32 49.68 A 25 25 0 1 1 49.68 49.68', ptr: '36.24 36.24 41.90 41.90' });
    assert.equal((await geometry('sustain')).arc, '', 'no arc at the bottom of the range');
    assert.equal((await geometry('fine')).arc, '', 'no arc at the centre');

    await pages.session.deliver('state', stateSnapshot({ fine: -100 }));
    assert.equal((await geometry('fine')).arc, 'M 14.32 49.68 A 25 25 0 0 1 32.00 7.00');
    // Out of range: shown as it is, the dial at its end.
    await pages.session.deliver('state', stateSnapshot({ sustain: 1.5 }));
    assert.equal(await knobText('sustain'), '150%');
    assert.equal((await geometry('sustain')).arc, full.arc);
  });

  test('a curve gives the low end more travel: the attack knob is half-way at a quarter second', async () => {
    const v = fromNorm(ATTACK, 0.5);
    assert.ok(Math.abs(toNorm(ATTACK, v) - 0.5) < 1e-12);
    await pages.session.deliver('state', stateSnapshot({ attack: v }));
    assert.equal((await geometry('attack')).ptr, '32.00 26.00 32.00 18.00', 'pointer straight up');
  });
});
