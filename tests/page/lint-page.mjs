// Lints the two script blocks of the assembled page document with ESLint, each as
// the one scope it is in the page, and reports every finding at its source piece
// (webui/page/...) and line, which the assembler's line map gives.
//
//   node lint-page.mjs [document] [line map]
// Defaults: TONVALE_PAGE and TONVALE_PAGE_LINE_MAP, else the build tree's files.
// Exits 1 on any finding, 2 when the inputs are missing.

import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const documentPath = process.argv[2] || process.env.TONVALE_PAGE || resolve(here, '../../build/webui/index.html');
const mapPath = process.argv[3] || process.env.TONVALE_PAGE_LINE_MAP || resolve(here, '../../build/webui/index.lines.tsv');

const { ESLint } = await import('eslint').catch(error => {
  console.error(`eslint is not installed: run "npm ci" in ${here} (${error.message})`);
  process.exit(2);
});

function readOrExit(path) {
  try {
    return readFileSync(path, 'utf8');
  } catch (error) {
    console.error(`cannot read ${path}: ${error.message} (build the project first)`);
    process.exit(2);
  }
}

const lines = readOrExit(documentPath).split('\r\n');
const pieces = readOrExit(mapPath).split('\n').filter(Boolean).map(row => {
  const [first, count, indent, file] = row.split('\t');
  return { first: Number(first), count: Number(count), indent: Number(indent), file };
});

// Where a document line came from: a piece and its own line and column offset.
function origin(line) {
  const piece = pieces.find(p => line >= p.first && line < p.first + p.count);
  return piece ? { file: `webui/page/${piece.file}`, line: line - piece.first + 1, indent: piece.indent }
               : { file: 'webui/page/document.html (frame)', line, indent: 0 };
}

// Each script block, with every other line of the document blanked, so that
// ESLint's line numbers are the document's.
const blocks = [];
let open = -1;
lines.forEach((text, i) => {
  if (text === '<script>') open = i;
  if (text === '</script>' && open >= 0) {
    blocks.push(lines.map((t, j) => (j > open && j < i ? t : '')).join('\n'));
    open = -1;
  }
});
if (blocks.length !== 2) {
  console.error(`expected two script blocks in ${documentPath}, found ${blocks.length}`);
  process.exit(1);
}

const eslint = new ESLint({ cwd: here, overrideConfigFile: resolve(here, 'eslint.config.mjs') });
let findings = 0;
for (const [index, text] of blocks.entries()) {
  const [result] = await eslint.lintText(text, { filePath: resolve(here, `page-script-${index + 1}.js`) });
  for (const m of result.messages) {
    const at = origin(m.line);
    const column = Math.max(1, (m.column || 1) - at.indent);
    console.log(`${at.file}:${at.line}:${column}: ${m.severity === 2 ? 'error' : 'warning'} ${m.message} (${m.ruleId ?? 'parse'})`);
    findings++;
  }
}
console.log(findings === 0 ? 'page scripts: no findings' : `page scripts: ${findings} finding(s)`);
process.exit(findings === 0 ? 0 : 1);
