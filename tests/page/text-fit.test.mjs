// Texts that must fit their boxes with the fonts a Linux machine may have: only
// DejaVu, which stands in for the page's own faces and runs wider. The browser gets a
// fontconfig whose one font folder is DejaVu's, at the page's three window sizes.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, loadedSample, openPage, stateSnapshot } from './harness.mjs';
import { countingPeaks } from './panel-helpers.mjs';

const DEJAVU = '/usr/share/fonts/truetype/dejavu';
let browser, folder;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'tonvale-fonts-'));
  // The generic families need the system's alias rules; none of them adds a folder.
  const aliases = ['45-latin.conf', '49-sansserif.conf', '60-latin.conf']
    .map(f => `  <include ignore_missing="yes">/etc/fonts/conf.d/${f}</include>`).join('\n');
  writeFileSync(join(folder, 'fonts.conf'), `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>${DEJAVU}</dir>
  <cachedir>${join(folder, 'cache')}</cachedir>
${aliases}
</fontconfig>
`);
  browser = await launchBrowser({ env: { FONTCONFIG_FILE: join(folder, 'fonts.conf') } });
});
after(async () => {
  await browser?.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const SIZES = [
  { scale: '75 %', viewport: { width: 675, height: 450 } },
  { scale: '100 %', viewport: { width: 900, height: 600 } },
  { scale: '150 %', viewport: { width: 1350, height: 900 } },
];

async function withPage(viewport, fn) {
  const session = await openPage(browser, { viewport });
  try {
    await fn(session);
    assert.deepEqual(session.errors.map(String), []);
  } finally {
    await session.close();
  }
}

// How an element shows its text: whole, or cut with an ellipsis where it cannot.
function fitOf(session, selector) {
  return session.page.evaluate(sel => [...document.querySelectorAll(sel)].map(e => {
    const cs = getComputedStyle(e);
    return { text: e.textContent, fits: e.scrollWidth <= e.clientWidth,
             ellipsis: cs.textOverflow === 'ellipsis' && ['hidden', 'clip'].includes(cs.overflowX) && cs.whiteSpace === 'nowrap' };
  }), selector);
}

test('only DejaVu stands in for the page\'s faces', async () => {
  await withPage(SIZES[1].viewport, async session => {
    const widths = await session.page.evaluate(() => {
      const c = document.createElement('canvas').getContext('2d');
      const w = font => { c.font = font; return c.measureText('Range 1234.5 Hz').width; };
      return { page: w('20px "JetBrains Mono", monospace'), dejavu: w('20px "DejaVu Sans Mono"') };
    });
    assert.equal(widths.page, widths.dejavu);
  });
});

describe('with only DejaVu', () => {
  // Long values in every item of the info line.
  const LONG = loadedSample({ peaks: countingPeaks(), duration: 123.45, pitchHz: 1234.56, removedMs: 1234 });
  const REGIONS = [
    { name: 'the whole sample', sampleStart: 0, sampleEnd: 1 },
    { name: 'a region at the start', sampleStart: 0, sampleEnd: 0.03 },
    { name: 'a region at the end', sampleStart: 0.97, sampleEnd: 1 },
    { name: 'a narrow region in the middle', sampleStart: 0.5, sampleEnd: 0.52 },
  ];

  for (const { scale, viewport } of SIZES) {
    test(`at ${scale} the info line of a usual sample shows every value whole`, async () => {
      await withPage(viewport, async session => {
        const usual = loadedSample({ peaks: countingPeaks(), duration: 1.52, pitchHz: 110.04, removedMs: 58 });
        await session.deliver('state', stateSnapshot({ sampleStart: 0.1, fadeIn: 209, fadeOut: 225 }, { sample: usual }));
        for (const item of await fitOf(session, '#meta > span'))
          assert.ok(item.fits, `"${item.text}" is cut`);
      });
    });

    test(`at ${scale} every item of the info line fits or ends in an ellipsis`, async () => {
      await withPage(viewport, async session => {
        const [empty] = await fitOf(session, '#meta');
        assert.ok(empty.fits, `the empty info line "${empty.text}" runs past its box`);
        await session.deliver('state', stateSnapshot({ fadeIn: 4321, fadeOut: 4321 }, { sample: LONG }));
        const [line] = await fitOf(session, '#meta');
        assert.ok(line.fits, `the info line "${line.text}" runs past its box`);
        for (const item of await fitOf(session, '#meta > span'))
          assert.ok(item.fits || item.ellipsis, `"${item.text}" is cut without an ellipsis`);
      });
    });

    test(`at ${scale} the marker labels stay inside the wave area and clear of both marker lines`, async () => {
      await withPage(viewport, async session => {
        for (const r of REGIONS) {
          await session.deliver('state', stateSnapshot({ sampleStart: r.sampleStart, sampleEnd: r.sampleEnd }, { sample: LONG }));
          const boxes = await session.page.evaluate(() => {
            const b = id => { const q = document.getElementById(id).getBoundingClientRect(); return { l: q.left, r: q.right }; };
            return { wrap: b('wrap'), lines: [b('thS'), b('thE')], labels: [b('thSLbl'), b('thELbl')] };
          });
          for (const label of boxes.labels) {
            assert.ok(label.l >= boxes.wrap.l && label.r <= boxes.wrap.r, `${r.name}: a label leaves the wave area`);
            for (const line of boxes.lines)
              assert.ok(label.r <= line.l || label.l >= line.r, `${r.name}: a label lies under a marker line`);
          }
        }
      });
    });

    test(`at ${scale} a long effect-preset name ends in an ellipsis`, async () => {
      await withPage(viewport, async session => {
        const name = 'Wide hall, slow echo'; // as long as the save dialog allows
        await session.page.evaluate(n => localStorage.setItem('tonvale.fxpresets.v1', JSON.stringify({ [n]: {} })), name);
        await session.page.reload({ waitUntil: 'load' });
        await session.page.selectOption('#fxPreset', name);
        const [chooser] = await fitOf(session, '#fxPreset');
        assert.ok(chooser.ellipsis, 'the chooser cuts its text without an ellipsis');
      });
    });
  }
});
