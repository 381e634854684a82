// Makes the start screen's seven card pictures: small sample charts drawn by
// our own chart renderer in headless Chromium and saved as WebP into
// src/start/pictures. Run after `npm run build` (it loads the built page's
// modules):  node scripts/card-pictures.mjs
import { chromium } from 'playwright-core';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../tests/browser/server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const out = join(here, '../src/start/pictures');

// Each sample: a craft and rows of letters, one letter per square; '.' is the
// first colour, the others follow the colour list.
const SAMPLES = {
  crochet: {
    craft: 'c2c',
    colors: ['#f4eddc', '#c4566a', '#22315e'],
    rows: [
      '..........', '.aa....aa.', 'aaaa..aaaa', 'aaaaaaaaaa', 'aaaaaaaaaa',
      '.aaaaaaaa.', '..aaaaaa..', '...aaaa...', '....aa....', '..........',
    ],
  },
  knit: {
    craft: 'knitStranded',
    colors: ['#22315e', '#f4eddc'],
    rows: [
      'a...a...a...', '.a.a.a.a.a.a', '..a...a...a.', '.a.a.a.a.a.a', 'a...a...a...', '............',
      '..aa....aa..', '.aaaa..aaaa.', '..aa....aa..', '............', 'a...a...a...', '.a.a.a.a.a.a',
    ],
  },
  crossstitch: {
    craft: 'crossStitch',
    colors: ['#ffffff', '#c4566a', '#76946c', '#e8b64c'],
    rows: [
      '............', '....aaa.....', '...aabaa....', '....aaa.....', '.....c......', '..c..c..aaa.',
      '...c.c.aabaa', '....cc..aaa.', '.....c...c..', '.....c..c...', '.....ccc....', '............',
    ],
  },
  blankgrid: {
    craft: 'beadLoom',
    colors: ['#ffffff', '#76946c'],
    rows: ['..........', '..........', '..a.......', '..aa......', '..........', '..........', '..........', '..........'],
  },
  fromphoto: {
    craft: 'graphghan',
    colors: ['#9ec6e6', '#f4d06f', '#76946c', '#4e6b45', '#ffffff'],
    rows: [
      '......dd......', '.....d..d.....', '..........aa..', '.........aaaa.', '..........aa..', '..............',
      '...b..........', '..bbb.....b...', '.bbbbb...bbb..', 'bbbbbbb.bbbbb.', 'ccccccccccccc.', 'cccccccccccccc',
    ],
  },
  portrait: {
    craft: 'graphghan',
    colors: ['#f4eddc', '#6b4a2f', '#e9bf9f', '#22315e'],
    rows: [
      '....aaaaa...', '...aaaaaaa..', '..aabbbbbaa.', '..abcbbbcba.', '..abbbbbbba.', '..abbbbbbba.',
      '...bbcccbb..', '....bbbbb...', '.....bbb....', '...ccccccc..', '..ccccccccc.', '.ccccccccccc',
    ],
  },
  patternmaker: {
    craft: 'knitStranded',
    colors: ['#f4eddc', '#c4566a', '#22315e'],
    rows: [
      '............', '...aa..aa...', '..aaaaaaaa..', '.aaaaaaaaaa.', 'aaaabbbbaaaa', 'aa.abbbba.aa',
      'aa.aaaaaa.aa', '...abbbba...', '...aaaaaa...', '...aaaaaa...', '...bbbbbb...', '............',
    ],
  },
};

const server = await serve(join(here, '../dist'));
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
try {
  const page = await browser.newPage();
  await page.addInitScript(() => {
    window.__quilloraTestBuild = true;
    window.__quilloraTestBare = true;
  });
  await page.goto(`${server.url}/index.html`);
  await page.waitForFunction(() => window.__quilloraModules !== undefined);
  mkdirSync(out, { recursive: true });
  for (const [name, sample] of Object.entries(SAMPLES)) {
    const dataUrl = await page.evaluate(async ({ craft, colors, rows }) => {
      const core = await window.__quilloraModules.core();
      const render = await window.__quilloraModules.render();
      const hex = (h) => ({ r: parseInt(h.slice(1, 3), 16), g: parseInt(h.slice(3, 5), 16), b: parseInt(h.slice(5, 7), 16) });
      const palette = colors.map((c, i) => ({ key: i + 1, name: `c${i}`, abbrev: String.fromCharCode(65 + i), rgb: hex(c), symbolId: '', order: i }));
      const pattern = core.createPattern({ craft, cols: rows[0].length, rows: rows.length, palette });
      rows.forEach((line, r) =>
        [...line].forEach((ch, c) => {
          pattern.cells[r * line.length + c] = ch === '.' ? 1 : ch.charCodeAt(0) - 95;
        }),
      );
      const image = render.renderChartImage(render.renderSourceOf(pattern), { cellPx: 24, showGrid: true, border: false, mode: 'blocks' });
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      canvas.getContext('2d').drawImage(image.canvas, 0, 0);
      return canvas.toDataURL('image/webp', 0.86);
    }, sample);
    if (!dataUrl.startsWith('data:image/webp;base64,')) throw new Error(`No WebP for ${name}`);
    writeFileSync(join(out, `${name}.webp`), Buffer.from(dataUrl.slice('data:image/webp;base64,'.length), 'base64'));
    console.log(`wrote ${name}.webp`);
  }
} finally {
  await browser.close();
  server.close();
}
