// The news dot and card: opening and closing, the link, the close button, and the
// element's place outside the scaled canvas.

import { beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, withPageSessions } from './harness.mjs';

const pages = withPageSessions();

const ITEM = { id: 'n7', tag: 'UPDATE', title: 'Version 1.1', body: 'Two new effects.',
               url: 'https://kestrand-audio.example/news/7' };

let session;
beforeEach(async () => {
  session = pages.session;
  // Away from the corner, so that the dot does not appear under the pointer.
  await session.page.mouse.move(450, 300);
});

const view = () => session.page.evaluate(() => ({
  shown: !document.getElementById('news').hidden,
  cardOpen: !document.getElementById('newsCard').hidden,
}));

describe('opening the card', () => {
  test('the pointer over the dot or the card opens it, leaving closes it', async () => {
    await session.deliver('news', ITEM);
    assert.deepEqual(await view(), { shown: true, cardOpen: false });

    await session.page.hover('#newsDot');
    assert.equal((await view()).cardOpen, true);
    // Down into the card: still inside the container.
    await session.page.hover('#newsBody');
    assert.equal((await view()).cardOpen, true);
    await session.page.mouse.move(450, 300);
    assert.equal((await view()).cardOpen, false);
  });

  test('a click on the dot toggles it, so a click while hovering closes it', async () => {
    await session.deliver('news', ITEM);
    // A click without a pointer (keyboard or touch) toggles it open and shut.
    await session.page.$eval('#newsDot', b => b.click());
    assert.equal((await view()).cardOpen, true);
    await session.page.$eval('#newsDot', b => b.click());
    assert.equal((await view()).cardOpen, false);

    // The pointer arrives (opens), then clicks (closes), then clicks again (opens).
    await session.page.click('#newsDot');
    assert.equal((await view()).cardOpen, false);
    await session.page.click('#newsDot');
    assert.equal((await view()).cardOpen, true);
    await session.page.mouse.move(450, 300);
    assert.equal((await view()).cardOpen, false);
  });

  test('a new item closes the card the pointer opened', async () => {
    await session.deliver('news', ITEM);
    await session.page.hover('#newsDot');
    await session.deliver('news', { ...ITEM, id: 'n8', title: 'Next' });
    assert.deepEqual(await view(), { shown: true, cardOpen: false });
  });
});

describe('the card\'s buttons', () => {
  test('the link sends "newsOpen" with an empty payload and leaves the card open', async () => {
    await session.deliver('news', ITEM);
    await session.page.hover('#newsDot');
    await session.page.click('#newsLink');
    assert.deepEqual(await session.sent('newsOpen'), [{}]);
    assert.deepEqual(await view(), { shown: true, cardOpen: true });
    assert.deepEqual(await session.sent('newsDismiss'), []);
  });

  test('the close button sends "newsDismiss" with the id and hides everything at once', async () => {
    await session.deliver('news', ITEM);
    await session.page.hover('#newsDot');
    await session.page.click('#newsX');
    assert.deepEqual(await session.sent('newsDismiss'), [{ id: 'n7' }]);
    assert.equal((await view()).shown, false);
    assert.deepEqual(await session.sent('newsOpen'), []);

    // Whatever the native side sends next decides again.
    await session.deliver('news', null);
    assert.equal((await view()).shown, false);
    await session.deliver('news', { ...ITEM, id: 'n9' });
    assert.deepEqual(await view(), { shown: true, cardOpen: false });
  });
});

test('the element sits in the corner at its own size, whatever the canvas scale', async () => {
  for (const viewport of [{ width: 600, height: 400 }, { width: 1800, height: 1200 }]) {
    const s = await openPage(pages.browser, { viewport });
    try {
      await s.deliver('news', ITEM);
      await s.page.$eval('#newsDot', b => b.click());
      const boxes = await s.page.evaluate(() => {
        const r = id => { const b = document.getElementById(id).getBoundingClientRect(); return [b.x, b.y, b.width]; };
        const cs = getComputedStyle(document.getElementById('news'));
        return { dot: r('newsDot'), card: r('newsCard'), position: cs.position, z: cs.zIndex,
                 colour: getComputedStyle(document.getElementById('newsDot'), '::before').backgroundColor };
      });
      assert.deepEqual(boxes, { dot: [0, 0, 18], card: [6, 18, 280], position: 'fixed', z: '85',
                                colour: 'rgb(143, 169, 212)' }, JSON.stringify(viewport));
    } finally {
      await s.close();
    }
  }
});

test('the dot pulses in 2.2 s at the quarter seconds of the page clock while it shows, and stops when it goes', async () => {
  const s = await openPage(pages.browser, { clock: true });
  try {
    await s.page.evaluate(() => {
      window.ringWrites = [];
      new MutationObserver(ms => ms.forEach(() => window.ringWrites.push(performance.now())))
        .observe(document.getElementById('newsDot'), { attributeFilter: ['style'] });
    });
    const ring = () => s.page.$eval('#newsDot', d => {
      const cs = getComputedStyle(d, '::after');
      return [new DOMMatrix(cs.transform).a, Number(cs.opacity)];
    });
    await s.page.clock.runFor(1000);
    assert.deepEqual(await s.page.evaluate(() => window.ringWrites), [], 'a hidden dot pulsed');

    await s.deliver('news', ITEM);
    const rings = [];
    for (let i = 0; i < 18; i++) {
      await s.page.clock.runFor(250);
      rings.push(await ring());
    }
    // The ring grows from the dot to 2.8 times its size as it fades from .55 to nothing.
    for (const [scale, alpha] of rings) {
      assert.ok(scale >= 1 && scale <= 2.8, `scale ${scale}`);
      assert.ok(Math.abs(alpha - 0.55 * (1 - (scale - 1) / 1.8)) < 0.003, `${scale} ${alpha}`);
    }
    const scales = rings.map(r => r[0]);
    assert.ok(Math.min(...scales) < 1.2 && Math.max(...scales) > 2.6, scales.join(' '));
    // Easing out: a quarter second after the ring starts it has grown by more than a quarter.
    const start = scales.findIndex((x, i) => i > 0 && x < scales[i - 1]);
    assert.ok(scales[start + 1] - scales[start] > 0.25 * 1.8 * 250 / 2200 * 4 * 0.5, scales.join(' '));
    const writes = await s.page.evaluate(() => window.ringWrites);
    assert.ok(writes.length >= 18 && writes.every(t => t % 250 === 0), writes.join(' '));

    await s.page.$eval('#newsX', b => b.click());
    const before = (await s.page.evaluate(() => window.ringWrites)).length;
    await s.page.clock.runFor(1000);
    assert.equal((await s.page.evaluate(() => window.ringWrites)).length, before, 'the ring moved on after the dismissal');
  } finally {
    await s.close();
  }
});
