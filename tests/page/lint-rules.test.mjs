// The lint configuration must catch what would otherwise surface in a musician's
// session: each snippet below is one scope as the page's script blocks are.
import assert from 'node:assert/strict';
import { dirname, resolve } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { ESLint } from 'eslint';

const here = dirname(fileURLToPath(import.meta.url));
const eslint = new ESLint({ cwd: here, overrideConfigFile: resolve(here, 'eslint.config.mjs') });

async function ruleIds(code) {
  const [result] = await eslint.lintText(code, { filePath: resolve(here, 'snippet.js') });
  return result.messages.map(m => m.ruleId ?? 'parse');
}

const scope = body => `(() => {\n  'use strict';\n${body}\n})();\n`;

const findings = [
  { name: 'an undefined name', code: scope('syncKnob();'), rule: 'no-undef' },
  { name: 'an unused variable', code: scope('const left = 1;'), rule: 'no-unused-vars' },
  { name: 'an unused function', code: scope('function spare() {}'), rule: 'no-unused-vars' },
  { name: 'an unreachable statement', code: scope('function f() { return 1; f(); }\nf();'), rule: 'no-unreachable' },
  { name: 'a global created outside a scope', code: 'var leaked = 1;\n', rule: 'no-implicit-globals' },
  { name: 'a syntax error', code: scope('const = 1;'), rule: 'parse' },
];

test('lint findings fail the page', async t => {
  for (const { name, code, rule } of findings)
    await t.test(name, async () => assert.ok((await ruleIds(code)).includes(rule), `${rule} expected`));
});

test('the browser, its storage and the bridge are known names', async () => {
  const code = scope(`
  const B = (window.__JUCE__ && window.__JUCE__.backend) || null;
  try { localStorage.getItem('k'); } catch (e) { /* storage may be unavailable */ }
  requestAnimationFrame(() => new ResizeObserver(() => {}).observe(document.body));
  if (B) B.emitEvent('ready', {});`);
  assert.deepEqual(await ruleIds(code), []);
});
