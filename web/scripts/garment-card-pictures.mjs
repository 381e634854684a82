// Makes the pattern maker's card pictures: each card look's garment drawn as
// its colour picture, in its default size and colours, by our own picture
// code, rasterised in headless Chromium and saved as WebP into
// src/pattern-maker/pictures.  Run:  node scripts/garment-card-pictures.mjs
import { chromium } from 'playwright-core';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..');
const out = join(root, 'src/pattern-maker/pictures');
/** The picture's width in pixels: twice the card's, for sharp screens. */
const WIDTH = 320;

const escape = (v) => String(v).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
const svgOf = (el) => `<${el.tag}${Object.entries(el.attrs).map(([k, v]) => ` ${k}="${escape(v)}"`).join('')}>${el.text !== undefined ? escape(el.text) : (el.children ?? []).map(svgOf).join('')}</${el.tag}>`;

const server = await createServer({ root, configFile: false, logLevel: 'error', server: { middlewareMode: true, hmr: false }, appType: 'custom', optimizeDeps: { noDiscovery: true } });
const pictures = [];
try {
  const load = (p) => server.ssrLoadModule(p);
  const { garmentIllustration } = await load('/src/garment/index.ts');
  const { toLayers } = await load('/src/garment/illustration/layers.ts');
  const { colourPicture } = await load('/src/garment/illustration/colour-picture.ts');
  const { jacketScene } = await load('/src/garment/illustration/jacket-scene.ts');
  const { LOOK_ENGINES } = await load('/src/pattern-maker/card-looks.ts');
  const { createState, stateTemplate } = await load('/src/pattern-maker/state.ts');
  const { buildRequest } = await load('/src/pattern-maker/request.ts');
  const { defaultColours } = await load('/src/pattern-maker/default-colours.ts');
  const { colourOfSection } = await load('/src/pattern-maker/parts.ts');
  for (const [slug, engineId] of Object.entries(LOOK_ENGINES)) {
    const base = createState(engineId);
    const state = { ...base, colors: defaultColours(stateTemplate(base), null) };
    const request = buildRequest(state);
    const picture = engineId === 'varsity-jacket-mens' ? jacketScene(request, 'front') : garmentIllustration(engineId, request, { view: 'front' });
    if (!picture || picture.status === 'error') throw new Error(`No picture of ${engineId} for ${slug}`);
    const drawn = colourPicture(toLayers(engineId, picture), { colourOf: (section) => colourOfSection(state, section)?.hex ?? '#808080' });
    const [x, y, w, h] = drawn.viewBox;
    const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${x} ${y} ${w} ${h}" width="${WIDTH}" height="${Math.round((WIDTH * h) / w)}"><defs>${drawn.defs.map(svgOf).join('')}</defs>${drawn.elements.map(svgOf).join('')}</svg>`;
    pictures.push({ slug, svg });
  }
} finally {
  await server.close();
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
try {
  const page = await browser.newPage();
  mkdirSync(out, { recursive: true });
  for (const { slug, svg } of pictures) {
    const dataUrl = await page.evaluate(async (text) => {
      const url = URL.createObjectURL(new Blob([text], { type: 'image/svg+xml' }));
      const img = new Image();
      img.src = url;
      await img.decode();
      const canvas = document.createElement('canvas');
      canvas.width = img.width;
      canvas.height = img.height;
      canvas.getContext('2d').drawImage(img, 0, 0);
      URL.revokeObjectURL(url);
      return canvas.toDataURL('image/webp', 0.86);
    }, svg);
    if (!dataUrl.startsWith('data:image/webp;base64,')) throw new Error(`No WebP for ${slug}`);
    writeFileSync(join(out, `${slug}.webp`), Buffer.from(dataUrl.slice('data:image/webp;base64,'.length), 'base64'));
    console.log(`wrote ${slug}.webp`);
  }
} finally {
  await browser.close();
}
