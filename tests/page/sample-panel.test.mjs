// The sample panel: waveform drawing, the region markers and fades with their hit
// zones, the audition, the range reset, and drops anywhere on the window.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { emptySample, loadedSample, stateSnapshot, withBrowser } from './harness.mjs';
import { box, clearEmitted, countingPeaks, deliverLoaded, last, paramsSent, pointerAt } from './panel-helpers.mjs';

const pages = withBrowser();

const withPage = (options, fn) => pages.run(options, fn);

const text = (session, sel) => session.page.evaluate(s => document.querySelector(s).textContent, sel);

describe('the waveform', () => {
  // Every 1 px column the waveform canvas fills, with the bucket its height tells.
  async function columns(session, peaks) {
    await session.page.evaluate(() => {
      const calls = window.__waveRects = [];
      const fill = CanvasRenderingContext2D.prototype.fillRect;
      CanvasRenderingContext2D.prototype.fillRect = function (x, y, w, h) {
        if (this.canvas.id === 'wave') calls.push([x, y, w, h]);
        return fill.call(this, x, y, w, h);
      };
    });
    await deliverLoaded(session, {}, { peaks });
    return session.page.evaluate(() => {
      const wrap = document.getElementById('wrap');
      return { cw: wrap.clientWidth, ch: wrap.clientHeight, rects: window.__waveRects };
    });
  }

  const WIDTHS = [
    { name: 'wider than 480 design pixels repeats buckets', width: null, repeats: true },
    { name: 'narrower than 480 design pixels skips buckets', width: 300, repeats: false },
  ];
  for (const c of WIDTHS) {
    test(`a wave area ${c.name}`, async () => {
      await withPage({}, async session => {
        if (c.width) {
          await session.page.evaluate(w => { document.getElementById('wrap').style.width = w + 'px'; }, c.width);
          await session.page.waitForFunction(() => document.getElementById('wave').width === document.getElementById('wrap').clientWidth
                                                    && document.getElementById('wave').width < 480);
        }
        const { cw, ch, rects } = await columns(session, countingPeaks());
        // The centre line, then one rectangle per pixel column.
        const cols = rects.filter(r => r[2] === 1);
        assert.equal(cols.length, cw);
        const amp = 0.45 * ch;
        const buckets = cols.map(([, y]) => Math.round((ch / 2 - y) / amp * 1000) - 1);
        cols.forEach(([x], i) => assert.equal(x, i));
        buckets.forEach((b, px) => assert.equal(b, Math.min(479, Math.floor(px / cw * 480)), `column ${px}`));
        const distinct = new Set(buckets).size;
        if (c.repeats) assert.ok(cw > 480 && distinct === 480, `${cw} columns, ${distinct} buckets`);
        else assert.ok(distinct === cw && distinct < 480, `${cw} columns, ${distinct} buckets`);
      });
    });
  }

  test('both canvases take the device pixel ratio, not the page scale, into their bitmaps', async () => {
    await withPage({ viewport: { width: 1350, height: 900 } }, async session => {
      await session.page.evaluate(() => {
        Object.defineProperty(window, 'devicePixelRatio', { get: () => 1.25 });
        document.getElementById('wrap').style.width = '401px';
      });
      // The observer answers the new size in its own time, and the first sizing may
      // itself still be on its way: wait for the bitmaps this size asks for.
      await session.page.waitForFunction(() => ['wave', 'over'].every(id => document.getElementById(id).width === 499),
                                         null, { timeout: 5000 }).catch(() => {});
      const sizes = await session.page.evaluate(() => ['wave', 'over'].map(id => {
        const c = document.getElementById(id);
        return [c.width, c.height, c.getContext('2d').getTransform().a];
      }));
      // 399 x 118 design pixels inside the border.
      assert.deepEqual(sizes, [[499, 148, 1.25], [499, 148, 1.25]]);
    });
  });

  // The native side sends the peaks only with a new sample or after "ready".
  test('a loaded state without peaks keeps the waveform drawn', async () => {
    await withPage({}, async session => {
      const painted = () => session.page.evaluate(() => {
        const c = document.getElementById('wave');
        const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 3; i < px.length; i += 4) if (px[i]) n++;
        return n;
      });
      await deliverLoaded(session);
      const drawn = await painted();
      assert.ok(drawn > 1000, `${drawn} painted pixels`);
      await session.deliver('state', stateSnapshot({ volume: 0.5 }, { sample: loadedSample() }));
      assert.equal(await painted(), drawn);
      assert.equal(await session.page.evaluate(() => document.getElementById('wrap').classList.contains('loaded')), true);
    });
  });

  test('a bucket with equal minimum and maximum still draws 1 px, and an empty sample clears it', async () => {
    await withPage({}, async session => {
      const flat = Array(960).fill(0.25);
      const { rects } = await columns(session, flat);
      assert.ok(rects.filter(r => r[2] === 1).every(r => r[3] === 1));
      await session.page.evaluate(() => { window.__waveRects.length = 0; });
      await session.deliver('state', stateSnapshot({}, { sample: emptySample({ seq: 2, peaks: [] }) }));
      assert.deepEqual(await session.page.evaluate(() => window.__waveRects), []);
    });
  });
});

describe('the region markers and fades', () => {
  const VIEW = { viewport: { width: 1350, height: 900 } }; // the canvas at 1.5 x

  // Presses at fraction f of the wave area, dy window pixels below its top (mid-height by
  // default), moves to fraction f2 and releases.
  async function drag(session, f, f2, dy) {
    const b = await box(session, '#wrap');
    const y = b.top + (dy ?? b.height / 2);
    await pointerAt(session, '#wrap', 'pointerdown', b.left + f * b.width, y);
    await pointerAt(session, '#wrap', 'pointermove', b.left + f2 * b.width, y);
    await pointerAt(session, '#wrap', 'pointerup', b.left + f2 * b.width, y);
  }

  test('markers stop 0.01 short of each other and of nothing else', async () => {
    await withPage(VIEW, async session => {
      await deliverLoaded(session, { sampleStart: 0.25, sampleEnd: 0.75 });
      await drag(session, 0.25, 1);
      await drag(session, 0.75, 0);
      const p = await paramsSent(session);
      assert.ok(Math.abs(last(p.sampleStart) - 0.74) < 1e-6, `start ${p.sampleStart}`);
      assert.ok(Math.abs(last(p.sampleEnd) - 0.75) < 1e-6, `end ${p.sampleEnd}`);
      assert.equal(await session.page.evaluate(() => document.getElementById('thS').style.left), '74%');
    });
  });

  const FADES = [
    { name: 'limited to 95 % of the region', duration: 0.5, region: [0, 1], which: 'fadeIn', want: 475 },
    { name: 'limited to 5000 ms', duration: 20, region: [0, 1], which: 'fadeIn', want: 5000 },
    { name: 'of the fade-out, to 95 % of a narrower region', duration: 2, region: [0.2, 0.7], which: 'fadeOut', want: 950 },
  ];
  for (const c of FADES) {
    test(`a fade dragged to the far end is ${c.name}`, async () => {
      await withPage(VIEW, async session => {
        const [s, e] = c.region;
        await deliverLoaded(session, { sampleStart: s, sampleEnd: e }, { duration: c.duration });
        if (c.which === 'fadeIn') await drag(session, s, 1, 8);
        else await drag(session, e, 0, 8);
        const p = await paramsSent(session);
        assert.equal(last(p[c.which]), c.want);
        assert.equal(p.sampleStart, undefined);
        assert.equal(p.sampleEnd, undefined);
      });
    });
  }

  // A state built before the drag's values reached the native side carries the old ones.
  const GUARDED = [
    { name: 'start marker', press: 0.25, dy: 60, to: 0.4, el: 'thS', moved: '40%', was: '25%' },
    { name: 'end marker', press: 0.75, dy: 60, to: 0.6, el: 'thE', moved: '60%', was: '75%' },
    { name: 'fade-in handle', press: 0.25, dy: 8, to: 0.35, el: 'fhIn', moved: '35%', was: '25%' },
    { name: 'fade-out handle', press: 0.75, dy: 8, to: 0.65, el: 'fhOut', moved: '65%', was: '75%' },
  ];
  for (const c of GUARDED) {
    test(`while the ${c.name} is dragged arriving states do not move it`, async () => {
      await withPage(VIEW, async session => {
        const values = { sampleStart: 0.25, sampleEnd: 0.75, fadeIn: 0, fadeOut: 0 };
        await deliverLoaded(session, values, { duration: 1 });
        const left = () => session.page.evaluate(id => document.getElementById(id).style.left, c.el);
        const b = await box(session, '#wrap');
        await pointerAt(session, '#wrap', 'pointerdown', b.left + c.press * b.width, b.top + c.dy);
        await pointerAt(session, '#wrap', 'pointermove', b.left + c.to * b.width, b.top + c.dy);
        assert.equal(parseFloat(await left()).toFixed(3), parseFloat(c.moved).toFixed(3));
        await deliverLoaded(session, { ...values, volume: 0.5 }, { duration: 1 });
        assert.equal(parseFloat(await left()).toFixed(3), parseFloat(c.moved).toFixed(3));
        await pointerAt(session, '#wrap', 'pointerup', b.left + c.to * b.width, b.top + c.dy);
        // The first state after the drag is taken in full.
        await deliverLoaded(session, { ...values, volume: 0.5 }, { duration: 1 });
        assert.equal(await left(), c.was);
      });
    });
  }

  test('a region shrunk under a long fade draws the fade at 95 % of the region', async () => {
    await withPage(VIEW, async session => {
      await deliverLoaded(session, { sampleStart: 0.1, sampleEnd: 0.3, fadeIn: 400, fadeOut: 400 }, { duration: 0.5 });
      const left = await session.page.evaluate(() => [document.getElementById('fhIn').style.left,
                                                       document.getElementById('fhOut').style.left]);
      assert.deepEqual(left.map(parseFloat).map(v => Math.round(v * 1000) / 1000), [29, 11]);
    });
  });

  // Start 0.25; the fade-in handle 6 window pixels right of it (the canvas at 1.5 x).
  const TIES = [
    { name: 'a fade handle on its marker moves the fade', fadePx: 0, pressPx: 0, dy: 10, want: 'fadeIn' },
    { name: 'the fade at most 4 px farther than the marker moves the fade', fadePx: 6, pressPx: 1, dy: 10, want: 'fadeIn' },
    { name: 'the fade more than 4 px farther moves the marker', fadePx: 6, pressPx: 0.9, dy: 10, want: 'sampleStart' },
    { name: 'below the top 20 window pixels the marker moves', fadePx: 0, pressPx: 0, dy: 21, want: 'sampleStart' },
    { name: 'the marker zone is 10 window pixels whatever the scale', fadePx: 0, pressPx: -9.5, dy: 60, want: 'sampleStart' },
    { name: 'beyond 10 window pixels a press auditions', fadePx: 0, pressPx: -10.5, dy: 60, want: 'noteOn' },
    { name: 'the fade zone is 9 window pixels', fadePx: 40, pressPx: 31.5, dy: 10, want: 'fadeIn' },
    { name: 'beyond 9 window pixels of a fade a press auditions', fadePx: 40, pressPx: 30.5, dy: 10, want: 'noteOn' },
  ];
  for (const c of TIES) {
    test(c.name, async () => {
      await withPage(VIEW, async session => {
        const b = await box(session, '#wrap');
        const fadeIn = c.fadePx / b.width * 1000; // duration 1 s: fraction x 1000 ms
        await deliverLoaded(session, { sampleStart: 0.25, sampleEnd: 0.75, fadeIn }, { duration: 1 });
        const x = b.left + 0.25 * b.width + c.pressPx;
        await pointerAt(session, '#wrap', 'pointerdown', x, b.top + c.dy);
        await pointerAt(session, '#wrap', 'pointermove', x + 30, b.top + c.dy);
        await pointerAt(session, '#wrap', 'pointerup', x + 30, b.top + c.dy);
        const p = await paramsSent(session);
        const on = await session.sent('noteOn');
        const moved = ['fadeIn', 'fadeOut', 'sampleStart', 'sampleEnd'].filter(id => p[id]);
        if (c.want === 'noteOn') {
          assert.deepEqual(moved, []);
          assert.equal(on.length, 1);
        } else {
          assert.deepEqual(moved, [c.want]);
          assert.equal(on.length, 0);
        }
      });
    });
  }

  const EQUAL = [
    // Exactly representable fractions, so that the two distances tie exactly.
    { name: 'fade-in over fade-out', values: { sampleStart: 0.375, sampleEnd: 0.625, fadeIn: 125, fadeOut: 125 }, dy: 5, want: 'fadeIn' },
    { name: 'start over end', values: { sampleStart: 0.4921875, sampleEnd: 0.5078125 }, dy: 60, want: 'sampleStart' },
  ];
  for (const c of EQUAL) {
    test(`a tie picks the ${c.name}`, async () => {
      await withPage(VIEW, async session => {
        await deliverLoaded(session, c.values, { duration: 1 });
        const b = await box(session, '#wrap');
        await pointerAt(session, '#wrap', 'pointerdown', b.left + b.width / 2, b.top + c.dy);
        await pointerAt(session, '#wrap', 'pointermove', b.left + b.width * 0.52, b.top + c.dy);
        const p = await paramsSent(session);
        assert.deepEqual(Object.keys(p), [c.want]);
      });
    });
  }

  const RESETS = [
    { name: 'a region of 0.0005..0.9995 with fades of 0.5 ms', values: { sampleStart: 0.0005, sampleEnd: 0.9995, fadeIn: 0.5, fadeOut: 0.5 }, disabled: true },
    { name: 'a start of 0.001', values: { sampleStart: 0.001 }, disabled: false },
    // The state carries single-precision values: 0.999 arrives as 0.99900001.
    { name: 'an end of 0.9985', values: { sampleEnd: 0.9985 }, disabled: false },
    { name: 'a fade-in of 1 ms', values: { fadeIn: 1 }, disabled: false },
    { name: 'a fade-out of 1 ms', values: { fadeOut: 1 }, disabled: false },
  ];
  for (const c of RESETS) {
    test(`"Reset range" is ${c.disabled ? 'disabled' : 'enabled'} for ${c.name}`, async () => {
      await withPage({}, async session => {
        assert.equal(await session.page.evaluate(() => document.getElementById('rangeReset').disabled), true);
        await deliverLoaded(session, c.values);
        assert.equal(await session.page.evaluate(() => document.getElementById('rangeReset').disabled), c.disabled);
      });
    });
  }

  test('"Reset range" sends the whole region without fades, in order', async () => {
    await withPage({}, async session => {
      await deliverLoaded(session, { sampleStart: 0.2, fadeIn: 30 });
      await session.page.click('#rangeReset');
      assert.deepEqual(await session.sent('param'), [
        { id: 'sampleStart', value: 0 }, { id: 'sampleEnd', value: 1 }, { id: 'fadeIn', value: 0 }, { id: 'fadeOut', value: 0 }]);
      assert.equal(await session.page.evaluate(() => document.getElementById('rangeReset').disabled), true);
    });
  });
});

describe('the audition', () => {
  test('a double-click away from the markers sends two note pairs, then resets the range', async () => {
    await withPage({}, async session => {
      await deliverLoaded(session, { sampleStart: 0.1, sampleEnd: 0.9, rootShift: -12 }, { midi: 57.5 });
      const b = await box(session, '#wrap');
      await session.page.mouse.dblclick(b.left + b.width / 2, b.top + b.height / 2);
      const events = (await session.emitted()).filter(e => e.eventId !== 'ready');
      assert.deepEqual(events.map(e => [e.eventId, e.payload.note ?? e.payload.id]), [
        ['noteOn', 46], ['noteOff', 46], ['noteOn', 46], ['noteOff', 46],
        ['param', 'sampleStart'], ['param', 'sampleEnd'], ['param', 'fadeIn'], ['param', 'fadeOut']]);
      assert.equal(events[0].payload.vel, 0.8);
    });
  });

  test('the release stops the note that was started although the root moved meanwhile', async () => {
    await withPage({}, async session => {
      await deliverLoaded(session, {}, { midi: 60 });
      const b = await box(session, '#wrap');
      await session.page.mouse.move(b.left + b.width / 2, b.top + 60);
      await session.page.mouse.down();
      await deliverLoaded(session, { rootShift: 5 }, { midi: 60 });
      await session.page.mouse.up();
      assert.deepEqual(await session.sent('noteOn'), [{ note: 60, vel: 0.8 }]);
      assert.deepEqual(await session.sent('noteOff'), [{ note: 60 }]);
    });
  });

  // However the held press ends, and whatever follows it, the note is stopped once.
  const ENDINGS = [
    { name: 'a cancelled pointer', fire: () => document.getElementById('wrap').dispatchEvent(new PointerEvent('pointercancel', { pointerId: 1, bubbles: true })) },
    { name: 'a lost pointer capture', fire: () => document.getElementById('wrap').dispatchEvent(new PointerEvent('lostpointercapture', { pointerId: 1, bubbles: true })) },
    { name: 'the window losing the focus', fire: () => window.dispatchEvent(new FocusEvent('blur')) },
  ];
  for (const c of ENDINGS) {
    test(`a held audition ends once on ${c.name}`, async () => {
      await withPage({}, async session => {
        const { page } = session;
        await deliverLoaded(session, {}, { midi: 60 });
        const b = await box(session, '#wrap');
        await page.mouse.move(b.left + b.width / 2, b.top + 60);
        await page.mouse.down();
        await page.evaluate(c.fire);
        assert.deepEqual(await session.sent('noteOff'), [{ note: 60 }]);
        await page.mouse.up();
        await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
        assert.deepEqual(await session.sent('noteOn'), [{ note: 60, vel: 0.8 }]);
        assert.deepEqual(await session.sent('noteOff'), [{ note: 60 }]);
      });
    });
  }

  // The middle and right buttons, pressed where the primary one would audition or take
  // the start marker, and dragged: nothing sounds and nothing moves.
  const OTHER_BUTTONS = [
    { button: 'right', at: 0.5 }, { button: 'middle', at: 0.5 }, { button: 'right', at: 0.25 }, { button: 'middle', at: 0.25 },
  ];
  for (const c of OTHER_BUTTONS) {
    test(`the ${c.button} button at ${c.at} of the width neither auditions nor drags`, async () => {
      await withPage({}, async session => {
        await deliverLoaded(session, { sampleStart: 0.25, sampleEnd: 0.75 }, { midi: 60 });
        const b = await box(session, '#wrap');
        await session.page.mouse.move(b.left + c.at * b.width, b.top + 60);
        await session.page.mouse.down({ button: c.button });
        await session.page.mouse.move(b.left + 0.4 * b.width, b.top + 60, { steps: 4 });
        await session.page.mouse.up({ button: c.button });
        assert.deepEqual((await session.emitted()).filter(e => e.eventId !== 'ready'), []);
      });
    });
  }

  test('with no sample a press does nothing and the panel shows its empty state', async () => {
    await withPage({}, async session => {
      const b = await box(session, '#wrap');
      await session.page.mouse.click(b.left + b.width / 2, b.top + 60);
      assert.deepEqual(await session.sent('noteOn'), []);
      assert.equal(await text(session, '#meta'), 'Drop a file, use Open, or try the Demo');
      assert.equal(await session.page.evaluate(() => getComputedStyle(document.getElementById('thS')).display), 'none');
    });
  });
});

test('the info line and marker labels read the sample and region', async () => {
  await withPage({}, async session => {
    await deliverLoaded(session, { sampleStart: 0.25, sampleEnd: 0.75, fadeIn: 12.4, fadeOut: 80.6 },
                       { duration: 3, pitchHz: 221.44, removedMs: 12.5 });
    assert.equal(await text(session, '#meta'), 'Length 3.00 sRange 1.50 sPitch 221.4 HzFade 12/81Trim 13 ms');
    assert.equal(await text(session, '#thSLbl'), '750 ms');
    assert.equal(await text(session, '#thELbl'), '2.25 s');
    await deliverLoaded(session, {}, { hasPitch: false, seq: 2 });
    assert.match(await text(session, '#meta'), /Pitch —Fade/);
  });
});

describe('drops anywhere on the window', () => {
  // Dispatches a drop on the document body with a DataTransfer built in the page:
  // files as [name, byte length] pairs (bytes i & 255), data as type -> text.
  async function drop(session, { files = [], data = {} }) {
    await session.page.evaluate(([fs, d]) => {
      const dt = new DataTransfer();
      for (const [name, n] of fs) {
        const bytes = new Uint8Array(n);
        for (let i = 0; i < n; i++) bytes[i] = (i * 7 + 3) & 255;
        dt.items.add(new File([bytes], name));
      }
      for (const [type, t] of Object.entries(d)) dt.setData(type, t);
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, [files, data]);
  }
  const toastText = session => text(session, '#toast');

  test('of three files loads only the first, as Base64 of all its bytes', async () => {
    await withPage({}, async session => {
      const n = 70001; // more than two of the encoder's pieces
      await drop(session, { files: [['Kick.WAV', n], ['b.wav', 10], ['c.wav', 10]] });
      await session.page.waitForFunction(() => window.__tonvaleNative.emitted.some(e => e.eventId === 'dropFile'));
      const sent = await session.sent('dropFile');
      const bytes = Buffer.alloc(n);
      for (let i = 0; i < n; i++) bytes[i] = (i * 7 + 3) & 255;
      assert.equal(sent.length, 1);
      assert.equal(sent[0].name, 'Kick.WAV');
      assert.equal(sent[0].data, bytes.toString('base64'));
      assert.equal(await toastText(session), 'Loading Kick.WAV');
    });
  });

  test('of a file without an audio name sends nothing', async () => {
    await withPage({}, async session => {
      await drop(session, { files: [['notes.txt', 4], ['a.wav', 4]] });
      assert.equal(await toastText(session), 'That is not an audio file');
      assert.deepEqual(await session.sent('dropFile'), []);
    });
  });

  const TEXTS = [
    { name: 'a Windows file URI', data: { 'text/uri-list': 'file:///C:/Samples/Kick%20A.wav' },
      path: 'C:\\Samples\\Kick A.wav', notice: 'Loading Kick A.wav' },
    { name: 'a plain Windows path', data: { 'text/plain': 'D:\\x\\snare.WAV' },
      path: 'D:\\x\\snare.WAV', notice: 'Loading snare.WAV' },
    { name: 'a POSIX file URI', data: { 'text/uri-list': 'file:///home/u/Kick%20A.wav' },
      path: '/home/u/Kick A.wav', notice: 'Loading Kick A.wav' },
    { name: 'a POSIX file URI naming localhost', data: { 'text/uri-list': 'file://localhost/home/u/x.wav' },
      path: '/home/u/x.wav', notice: 'Loading x.wav' },
    { name: 'a Windows file URI naming LOCALHOST', data: { 'text/uri-list': 'file://LOCALHOST/C:/x/y.wav' },
      path: 'C:\\x\\y.wav', notice: 'Loading y.wav' },
    { name: 'a plain POSIX path', data: { 'text/plain': '  /home/u/snare.WAV \n' },
      path: '/home/u/snare.WAV', notice: 'Loading snare.WAV' },
    { name: 'a uri-list with a comment and CR LF breaks', data: { 'text/uri-list': '# from a file manager\r\nfile:///home/u/b%23.flac\r\nfile:///home/u/c.wav\r\n' },
      path: '/home/u/b#.flac', notice: 'Loading b#.flac' },
    { name: 'the plain text where the uri-list is empty', data: { 'text/uri-list': '', 'text/plain': 'file:///tmp/x.ogg' },
      path: '/tmp/x.ogg', notice: 'Loading x.ogg' },
    { name: 'a link to a page', data: { 'text/uri-list': 'https://kestrand-audio.example/news' },
      path: null, notice: 'Could not read the dropped item' },
    { name: 'a file URI of a file without an audio name', data: { 'text/uri-list': 'file:///home/u/notes.txt' },
      path: null, notice: 'Could not read the dropped item' },
    { name: 'a file URI with a malformed escape', data: { 'text/uri-list': 'file:///home/u/%E0%A4%A.wav' },
      path: null, notice: 'Could not read the dropped item' },
    { name: 'nothing at all', data: {}, path: null, notice: 'Could not read the dropped item' },
    // Only a path of this machine can be opened by the native side.
    { name: 'a web address of an audio file', data: { 'text/uri-list': 'https://samples.example/kits/a.wav' },
      path: null, notice: 'Could not read the dropped item' },
    { name: 'a bare file name', data: { 'text/plain': 'snare.wav' },
      path: null, notice: 'Could not read the dropped item' },
    { name: 'a relative POSIX path', data: { 'text/plain': 'kits/snare.wav' },
      path: null, notice: 'Could not read the dropped item' },
    { name: 'a file URI naming another host', data: { 'text/uri-list': 'file://fileserver/share/x.wav' },
      path: null, notice: 'Could not read the dropped item' },
    { name: 'a network share path', data: { 'text/plain': '\\\\fileserver\\share\\x.wav' },
      path: null, notice: 'Could not read the dropped item' },
    { name: 'a file URI with no host part', data: { 'text/uri-list': 'file:/home/u/x.wav' },
      path: '/home/u/x.wav', notice: 'Loading x.wav' },
    { name: 'a file URI with the drive in the host\'s place', data: { 'text/uri-list': 'file://C:/x/y.wav' },
      path: 'C:\\x\\y.wav', notice: 'Loading y.wav' },
  ];
  for (const c of TEXTS) {
    test(`of ${c.name}`, async () => {
      await withPage({}, async session => {
        await drop(session, { data: c.data });
        assert.deepEqual(await session.sent('dropPath'), c.path === null ? [] : [{ path: c.path }]);
        assert.equal(await toastText(session), c.notice);
      });
    });
  }

  test('highlight the wave area from the first drag enter until the depth returns to 0 or a drop', async () => {
    await withPage({}, async session => {
      const over = () => session.page.evaluate(() => document.getElementById('wrap').classList.contains('over'));
      const fire = type => session.page.evaluate(t => document.body.dispatchEvent(new DragEvent(t, { bubbles: true, cancelable: true })), type);
      const steps = [['dragenter', true], ['dragenter', true], ['dragleave', true], ['dragleave', false],
                     ['dragleave', false], ['dragenter', true], ['dragenter', true]];
      for (const [type, want] of steps) {
        await fire(type);
        assert.equal(await over(), want, `after ${type}`);
      }
      await drop(session, {});
      assert.equal(await over(), false);
      await fire('dragenter');
      assert.equal(await over(), true, 'the drop reset the depth');
      await fire('dragleave');
      assert.equal(await over(), false);
    });
  });
});

describe('drags from other programs, passed on by the editor', () => {
  const TABLE = [
    { name: 'an audio file loads the first file by its path',
      drop: { files: ['/home/u/Kick A.WAV', '/home/u/b.wav'], text: '' },
      path: '/home/u/Kick A.WAV', notice: 'Loading Kick A.WAV' },
    { name: 'a file without an audio name sends nothing',
      drop: { files: ['/home/u/notes.txt', '/home/u/a.wav'], text: '' },
      path: null, notice: 'That is not an audio file' },
    { name: 'dropped text naming an audio file loads it',
      drop: { files: [], text: 'file:///home/u/snare%20B.flac' },
      path: '/home/u/snare B.flac', notice: 'Loading snare B.flac' },
    { name: 'a word sends nothing',
      drop: { files: [], text: 'hello' }, path: null, notice: 'Could not read the dropped item' },
    { name: 'a drop without files or text sends nothing',
      drop: {}, path: null, notice: 'Could not read the dropped item' },
  ];
  for (const c of TABLE) {
    test(`${c.name}`, async () => {
      await withPage({}, async session => {
        await session.deliver('externalDrop', { phase: 'drop', ...c.drop });
        assert.deepEqual(await session.sent('dropPath'), c.path === null ? [] : [{ path: c.path }]);
        assert.deepEqual(await session.sent('dropFile'), []);
        assert.equal(await text(session, '#toast'), c.notice);
      });
    });
  }

  test('highlight the wave area from enter until leave or drop, loaded or not', async () => {
    await withPage({}, async session => {
      const over = () => session.page.evaluate(() => document.getElementById('wrap').classList.contains('over'));
      const steps = [['enter', true], ['enter', true], ['leave', false], ['enter', true], ['drop', false]];
      for (const [phase, want] of steps) {
        await session.deliver('externalDrop', { phase });
        assert.equal(await over(), want, `after ${phase}`);
      }
      await deliverLoaded(session);
      await session.deliver('externalDrop', { phase: 'enter' });
      // With a sample loaded the hint shows again over its veil while something is dragged.
      assert.notEqual(await session.page.evaluate(() => getComputedStyle(document.querySelector('#wrap .drop')).display), 'none');
      await session.deliver('externalDrop', { phase: 'leave' });
      assert.equal(await over(), false);
    });
  });
});

test('the panel buttons send their events', async () => {
  await withPage({}, async session => {
    await deliverLoaded(session);
    await clearEmitted(session);
    for (const id of ['#openBtn', '#demoBtn', '#clearBtn']) await session.page.click(id);
    assert.deepEqual((await session.emitted()).map(e => e.eventId), ['openFile', 'demo', 'clear']);
  });
});
