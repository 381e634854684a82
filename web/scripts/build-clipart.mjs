// Builds the clip-art data folder (src/clip-art/clipart): the open sets'
// drawings taken from their npm packages as listed in clipart/open-sets.tsv,
// our own motifs drawn from clipart/originals.txt in three styles, and the
// manifest with each file's SHA-256. Run: node scripts/build-clipart.mjs
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);
const out = join(here, '..', 'src', 'clip-art', 'clipart');
const RETRIEVED = '2026-12-17';

const OPEN_SETS = [
  { id: 'fluent-emoji-flat', name: 'Fluent Emoji (Flat)', package: '@iconify-json/fluent-emoji-flat', style: 'flat' },
  { id: 'fluent-emoji-hc', name: 'Fluent Emoji (High Contrast)', package: '@iconify-json/fluent-emoji-high-contrast', style: 'high-contrast' },
];
const OWN_SETS = [
  { id: 'originals-bold-geometric', name: 'Bold geometric (Quillora originals)', style: 'bold-geometric', size: 64 },
  { id: 'originals-folk-nordic', name: 'Folk, Nordic (Quillora originals)', style: 'folk-nordic', size: 17 },
  { id: 'originals-stitch-pixel', name: 'Stitch-native pixel (Quillora originals)', style: 'stitch-pixel', size: 22 },
];
const COLOURS = { r: '#d7263d', p: '#f08cae', g: '#3f9b3a', d: '#1f6b35', y: '#f4c430', b: '#2d6cdf', k: '#2b2b2b', w: '#ffffff', o: '#f28c28', n: '#7a4a21' };

const sha256 = (text) => createHash('sha256').update(text, 'utf8').digest('hex');
const items = [];
const sets = [];
rmSync(join(out, 'sets'), { recursive: true, force: true });

function write(set, file, svg, record) {
  mkdirSync(join(out, 'sets', set.id), { recursive: true });
  writeFileSync(join(out, 'sets', set.id, file), svg);
  items.push({ ...record, set: set.id, file, sha256: sha256(svg) });
}

// The open sets.
const rows = readFileSync(join(here, 'clipart', 'open-sets.tsv'), 'utf8').split('\n').filter((l) => l && !l.startsWith('#'));
for (const set of OPEN_SETS) {
  const pkg = require(`${set.package}/package.json`);
  const icons = require(`${set.package}/icons.json`);
  sets.push({
    id: set.id, name: set.name, licence: 'MIT', copyright: 'Copyright (c) Microsoft Corporation.', dir: set.id,
    sourceUrl: `https://www.npmjs.com/package/${set.package}`, retrieved: RETRIEVED, licenceFile: 'open-source-notices.txt',
    modified: 'Each drawing is wrapped as a standalone SVG with its view box; the shapes are unchanged.',
    package: set.package, version: pkg.version,
  });
  for (const row of rows) {
    const [setId, icon, category, name, tags] = row.split('\t');
    if (setId !== set.id) continue;
    const alias = icons.aliases?.[icon];
    const data = icons.icons[icon] ?? icons.icons[alias?.parent];
    if (!data) throw new Error(`${set.id}: no drawing ${icon}`);
    const width = data.width ?? icons.width ?? 16, height = data.height ?? icons.height ?? 16;
    const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${data.left ?? 0} ${data.top ?? 0} ${width} ${height}" width="${width}" height="${height}">${data.body}</svg>\n`;
    write(set, `${icon}.svg`, svg, { id: `${set.id}.${icon}`, name, category, tags: tags.split(','), style: set.style, viewBox: { width, height } });
  }
}

// Our own motifs: each 11 × 11 drawing in three styles.
const motifs = [];
const lines = readFileSync(join(here, 'clipart', 'originals.txt'), 'utf8').split('\n').filter((l) => l && !l.startsWith('#'));
for (let i = 0; i < lines.length; i += 12) {
  const [id, category, name, tags] = lines[i].split('|');
  motifs.push({ id, category, name, tags: tags.split(','), grid: lines.slice(i + 1, i + 12) });
}
const cells = (grid) => grid.flatMap((row, y) => [...row].flatMap((c, x) => (c === '.' ? [] : [{ x, y, fill: COLOURS[c] }])));
const DRAW = {
  // Round beads on a 64 grid, each square of the motif one circle.
  'bold-geometric': (grid) => cells(grid).map(({ x, y, fill }) => `<circle cx="${5 + x * 5 + 2.5}" cy="${5 + y * 5 + 2.5}" r="2.6" fill="${fill}"/>`).join(''),
  // Diamonds on a 17 grid with a ground, like a knitted yoke motif.
  'folk-nordic': (grid) => `<rect width="17" height="17" fill="#f6efe2"/>` + cells(grid).map(({ x, y, fill }) => `<path d="M${3 + x + 0.5} ${3 + y}l0.5 0.5-0.5 0.5-0.5-0.5z" fill="${fill}"/><rect x="${3 + x + 0.1}" y="${3 + y + 0.1}" width="0.8" height="0.8" fill="${fill}"/>`).join(''),
  // Whole squares on a 22 grid, two by two per motif square.
  'stitch-pixel': (grid) => cells(grid).map(({ x, y, fill }) => `<rect x="${x * 2}" y="${y * 2}" width="2" height="2" fill="${fill}"/>`).join(''),
};
for (const set of OWN_SETS) {
  sets.push({ id: set.id, name: set.name, licence: 'LicenseRef-Original-Artwork', copyright: 'Copyright (c) the Quillora developers.', dir: set.id });
  for (const motif of motifs) {
    const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${set.size} ${set.size}" width="${set.size}" height="${set.size}">${DRAW[set.style](motif.grid)}</svg>\n`;
    write(set, `${motif.id}.svg`, svg, { id: `${set.id}.${motif.id}`, name: motif.name, category: motif.category, tags: motif.tags, style: set.style, viewBox: { width: set.size, height: set.size } });
  }
}

writeFileSync(join(out, 'manifest.json'), `${JSON.stringify({ formatVersion: 1, sets, items }, null, 1)}\n`);
console.log(`[clipart] ${items.length} drawings in ${sets.length} sets`);
