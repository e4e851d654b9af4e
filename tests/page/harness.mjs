// Test harness for the page document: the system's Chromium, driven by
// playwright-core, opens the assembled page document (build/webui/index.html) with a
// scripted stand-in for the editor's native side in place of JUCE's web-view bridge.
//
//   const browser = await launchBrowser();
//   const session = await openPage(browser, { viewport: { width: 1350, height: 900 } });
//   await session.deliver('state', stateSnapshot({ volume: 0.5 }));
//   const sent = await session.sent('param');
//   await session.close(); await browser.close();

import assert from 'node:assert/strict';
import { accessSync, constants, readFileSync } from 'node:fs';
import { delimiter, dirname, join, resolve } from 'node:path';
import { after, afterEach, before, beforeEach } from 'node:test';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

const { chromium } = await import('playwright-core').catch(error => {
  throw new Error(`playwright-core is not installed: run "npm ci" in ${here} (${error.message})`);
});

// The document as the build assembles and embeds it, not its sources under webui/page/.
export const PAGE_FILE = process.env.TONVALE_PAGE || resolve(here, '../../build/webui/index.html');

// The page is served from an address of its own, as the web view serves it from its
// resource-provider root; every other request is recorded and refused.
export const PAGE_URL = 'http://tonvale.test/';

function isExecutable(file) {
  try {
    accessSync(file, constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(dir, name);
      if (dir && isExecutable(candidate)) return candidate;
    }
  }
  throw new Error('Chromium not found: install Debian\'s chromium or set CHROMIUM to its path');
}

// env: variables added to the browser's environment (a FONTCONFIG_FILE, for one).
export async function launchBrowser({ env = {} } = {}) {
  // Playwright starts every launch with a fresh, temporary user-data directory of
  // its own and removes it on close, so no profile, cache or storage carries over.
  return chromium.launch({
    executablePath: findChromium(),
    env: { ...process.env, ...env },
    headless: true,
    // Chromium's sandbox cannot start as root; as any other user it stays on.
    chromiumSandbox: process.getuid?.() !== 0,
    args: [
      '--headless',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// Runs in the page before its own scripts, as JUCE's bridge script does in the web
// view: the same backend shape (emitEvent, addEventListener, removeEventListener,
// emitByBackend), with every page event recorded as the native side would receive
// it, that is after a JSON round trip.
function installNativeStandIn() {
  const emitted = [];
  const listeners = new Map();
  let nextListenerId = 0;

  window.__JUCE__ = {
    backend: {
      addEventListener(eventId, fn) {
        if (!listeners.has(eventId)) listeners.set(eventId, new Map());
        const id = nextListenerId++;
        listeners.get(eventId).set(id, fn);
        return [eventId, id];
      },
      removeEventListener([eventId, id]) {
        listeners.get(eventId)?.delete(id);
      },
      emitEvent(eventId, object) {
        emitted.push(JSON.parse(JSON.stringify({ eventId, payload: object })));
      },
      // The native side sends its events as JSON text, parsed here for each listener.
      emitByBackend(eventId, text) {
        for (const fn of listeners.get(eventId)?.values() ?? []) fn(JSON.parse(text));
      },
    },
  };

  Object.defineProperty(window, '__tonvaleNative', {
    value: {
      emitted,
      listenerCount: eventId => listeners.get(eventId)?.size ?? 0,
    },
  });
}

export class PageSession {
  constructor(context, page, requests, errors) {
    this.context = context;
    this.page = page;
    this.requests = requests; // every request besides the page itself
    this.errors = errors;     // uncaught script errors of the page
  }

  // All page events received so far, in order: [{ eventId, payload }].
  async emitted() {
    return this.page.evaluate(() => window.__tonvaleNative.emitted);
  }

  // The payloads of the page events of one name, in order.
  async sent(eventId) {
    return (await this.emitted()).filter(e => e.eventId === eventId).map(e => e.payload);
  }

  async listenerCount(eventId) {
    return this.page.evaluate(id => window.__tonvaleNative.listenerCount(id), eventId);
  }

  // Delivers a native event ("state", "news") to the page's listeners. The payload
  // travels as JSON text, as JUCE's emitEventIfBrowserIsVisible sends it.
  async deliver(eventId, payload) {
    const text = JSON.stringify(payload === undefined ? null : payload);
    await this.page.evaluate(([id, json]) => window.__JUCE__.backend.emitByBackend(id, json), [eventId, text]);
  }

  async close() {
    await this.context.close();
  }
}

// Opens the page in a context of its own (fresh storage). native: false opens it as
// an ordinary browser would, without the bridge. clock: true puts the page's timers
// and display frames on Playwright's fake clock from the start, so a test steps them
// with page.clock.runFor (one frame per 16 ms).
export async function openPage(browser, { viewport = { width: 900, height: 600 }, reducedMotion = 'no-preference',
                                          native = true, clock = false } = {}) {
  const context = await browser.newContext({ viewport, reducedMotion, deviceScaleFactor: 1 });
  const requests = [];
  const errors = [];
  const document = readFileSync(PAGE_FILE);

  await context.route('**/*', route => {
    const url = route.request().url();
    if (url === PAGE_URL) return route.fulfill({ status: 200, contentType: 'text/html', body: document });
    requests.push(url);
    return route.abort();
  });
  if (native) await context.addInitScript(installNativeStandIn);

  const page = await context.newPage();
  page.on('pageerror', error => errors.push(error));
  if (clock) await page.clock.install({ time: 0 });
  await page.goto(PAGE_URL, { waitUntil: 'load' });
  // From here the clock moves only when the test moves it.
  if (clock) await page.clock.pauseAt(10000);
  return new PageSession(context, page, requests, errors);
}

// The 49 parameter ids in the order of the "state" event's keys.
export const STATE_PARAMETER_IDS = [
  'attack', 'decay', 'sustain', 'release', 'curveA', 'curveD', 'curveR', 'adsrOn', 'mono', 'legato',
  'glideOn', 'glide', 'fine', 'rootShift', 'volume', 'autoTrim', 'revOn', 'revRoom', 'revAmt', 'dlyOn',
  'dlySync', 'dlyDiv', 'dlyMs', 'dlyPing', 'dlyFb', 'dlyAmt', 'sampleStart', 'sampleEnd', 'fadeIn', 'fadeOut',
  'dlySpread', 'foldRoot', 'stdNames', 'satOn', 'satDrive', 'satMatch', 'satMode', 'fxOrder', 'revLo', 'revHi',
  'fltOn', 'fltHp', 'fltLp', 'fltHpS', 'fltLpS', 'fltMF', 'fltMG', 'fltMQ', 'autoTune',
];

// The native parameter defaults (plain values).
export const PARAMETER_DEFAULTS = {
  attack: 0.002, decay: 0.35, sustain: 0, release: 0.22, curveA: 0, curveD: 0, curveR: 0, adsrOn: 0, mono: 0,
  legato: 0, glideOn: 0, glide: 0.09, fine: 0, rootShift: 0, volume: 0.8, autoTrim: 1, revOn: 0, revRoom: 0.4,
  revAmt: 0.35, dlyOn: 0, dlySync: 1, dlyDiv: 1, dlyMs: 250, dlyPing: 0, dlyFb: 0.35, dlyAmt: 0.3,
  sampleStart: 0, sampleEnd: 1, fadeIn: 0, fadeOut: 0, dlySpread: 1, foldRoot: 1, stdNames: 0, satOn: 0,
  satDrive: 0.35, satMatch: 1, satMode: 0, fxOrder: 12, revLo: 20, revHi: 20000, fltOn: 0, fltHp: 20,
  fltLp: 20000, fltHpS: 1, fltLpS: 1, fltMF: 1000, fltMG: 0, fltMQ: 0.9, autoTune: 1,
};

export const IDLE_SNAP = { stage: -1, frac: 0, level: 0, playPos: -1 };

// A "sample" record with no sample loaded.
export function emptySample({ seq = 0, peaks } = {}) {
  const sample = { loaded: false, seq, name: '' };
  if (peaks !== undefined) sample.peaks = peaks;
  return sample;
}

// A "sample" record of a loaded sample, keys in the native side's order.
export function loadedSample({ seq = 1, name = 'kick.wav', duration = 0.5, hasPitch = true, midi = 57.2,
                               confidence = 0.9, removedMs = 12.5, pitchHz = 221.4, channels = 1,
                               viewStart = 0, viewEnd = 1, peaks } = {}) {
  const sample = { loaded: true, seq, name, duration, hasPitch, midi, confidence, removedMs, pitchHz, channels,
                   viewStart, viewEnd };
  if (peaks !== undefined) sample.peaks = peaks;
  return sample;
}

// A "state" event as the editor builds it: the 49 values in key order (floats
// widened to double, as the native side sends them), then sample, hostBpm, snap.
export function stateSnapshot(values = {}, { sample = emptySample(), hostBpm = 0, snap = IDLE_SNAP } = {}) {
  const state = {};
  for (const id of STATE_PARAMETER_IDS) state[id] = Math.fround(id in values ? values[id] : PARAMETER_DEFAULTS[id]);
  state.sample = sample;
  state.hostBpm = Math.fround(hostBpm);
  state.snap = snap;
  return state;
}

// The usual frame of a test file: one browser for the file and a fresh page for every
// test, which must end without a script error. The page of the running test is
// pages.session.
export function withPageSessions(options) {
  const pages = { browser: null, session: null };
  before(async () => { pages.browser = await launchBrowser(); });
  after(async () => { await pages.browser?.close(); });
  beforeEach(async () => { pages.session = await openPage(pages.browser, options); });
  afterEach(async () => {
    assert.deepEqual(pages.session.errors, []);
    await pages.session.close();
  });
  return pages;
}

// One browser for a test file, for tests that open their pages themselves:
// pages.run(options, fn) opens a fresh page, hands it to fn, and checks that the page
// raised no script error; pages.browser is the browser.
export function withBrowser() {
  const pages = { browser: null };
  before(async () => { pages.browser = await launchBrowser(); });
  after(async () => { await pages.browser?.close(); });
  pages.run = async (options, fn) => {
    const session = await openPage(pages.browser, options);
    try {
      await fn(session);
      assert.deepEqual(session.errors.map(String), []);
    } finally {
      await session.close();
    }
  };
  return pages;
}
