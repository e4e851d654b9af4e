// Shared by the panel tests: a loaded sample's state and pointer events placed at
// exact window coordinates (fractions of an element's on-screen box).

import { loadedSample, stateSnapshot } from './harness.mjs';

// 480 buckets whose maxima tell the bucket apart: bucket b reaches (b + 1) / 1000.
export function countingPeaks(bins = 480) {
  const peaks = [];
  for (let b = 0; b < bins; b++) peaks.push(-(b + 1) / 1000, (b + 1) / 1000);
  return peaks;
}

export async function deliverLoaded(session, values = {}, sample = {}) {
  await session.deliver('state', stateSnapshot(values, { sample: loadedSample({ peaks: countingPeaks(), ...sample }) }));
}

// The element's box in window pixels.
export async function box(session, selector) {
  return session.page.evaluate(sel => {
    const r = document.querySelector(sel).getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  }, selector);
}

// Dispatches a pointer event of the given type on the element, at window coordinates x, y
// (a synthetic pointer, so the page's pointer capture may refuse it; the page copes).
export async function pointerAt(session, selector, type, x, y, extra = {}) {
  await session.page.evaluate(([sel, t, cx, cy, more]) => {
    const init = { clientX: cx, clientY: cy, pointerId: 7, bubbles: true, cancelable: true, button: 0, ...more };
    document.querySelector(sel).dispatchEvent(new PointerEvent(t, init));
  }, [selector, type, x, y, extra]);
}

// The "param" events sent so far, as id -> list of values in order.
export async function paramsSent(session) {
  const byId = {};
  for (const { id, value } of await session.sent('param')) (byId[id] ||= []).push(value);
  return byId;
}

export const last = list => (list ? list[list.length - 1] : undefined);

export async function clearEmitted(session) {
  await session.page.evaluate(() => { window.__tonvaleNative.emitted.length = 0; });
}
