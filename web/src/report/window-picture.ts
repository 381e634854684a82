// A picture of the window, best effort: the visible page is copied into an SVG
// foreign object at the window's size, drawn to a canvas with the canvases and
// pictures painted in at their places, and encoded as PNG at the first width
// whose file fits the limit. The web view may refuse any step; then there is none.
import type { ReportScreenshot } from './build';

export const PICTURE_WIDTHS = [1600, 1200, 900, 640] as const;
export const PICTURE_TIMEOUT_MS = 10_000;

const SKIPPED = new Set(['SCRIPT', 'STYLE', 'LINK', 'TEMPLATE', 'IFRAME', 'FRAME', 'OBJECT', 'EMBED', 'NOSCRIPT']);
const SCRIM = /(^|\s)ql-[\w-]*(backdrop|scrim)(\s|$)/;

/** The widths to try for a window this wide, largest first. */
export function pictureWidths(windowWidth: number): number[] {
  const fitting = PICTURE_WIDTHS.filter((w) => w <= windowWidth);
  return fitting.length ? fitting : [Math.max(1, Math.floor(windowWidth))];
}

/** Whether every sampled pixel has the same colour. */
export function looksBlank(data: Uint8ClampedArray, samples = 64): boolean {
  const pixels = data.length / 4;
  if (pixels === 0) return true;
  const step = Math.max(1, Math.floor(pixels / samples));
  for (let p = step; p < pixels; p += step) {
    for (let c = 0; c < 4; c++) if (data[p * 4 + c] !== data[c]) return false;
  }
  return true;
}

function copyOf(node: Node, win: Window): Node | null {
  if (node.nodeType === Node.TEXT_NODE) return node.cloneNode();
  if (node.nodeType !== Node.ELEMENT_NODE) return null;
  const el = node as Element;
  if (SKIPPED.has(el.tagName) || SCRIM.test(el.getAttribute('class') ?? '')) return null;
  if (win.getComputedStyle(el).display === 'none') return null;
  const copy = el.cloneNode(false) as Element;
  // Canvases and pictures are painted afterwards, over an empty box of their size.
  if (el.tagName === 'CANVAS' || el.tagName === 'IMG') return copy;
  for (const child of Array.from(el.childNodes)) {
    const c = copyOf(child, win);
    if (c) copy.appendChild(c);
  }
  return copy;
}

function cssText(doc: Document): string {
  const parts: string[] = [];
  for (const sheet of Array.from(doc.styleSheets)) {
    try {
      for (const rule of Array.from(sheet.cssRules)) parts.push(rule.cssText);
    } catch {
      // A sheet the page may not read is left out.
    }
  }
  return parts.join('\n');
}

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('the window could not be drawn'));
    img.src = src;
  });
}

function toPng(canvas: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolve) => {
    try {
      canvas.toBlob((b) => resolve(b), 'image/png');
    } catch {
      resolve(null);
    }
  });
}

async function drawWindow(win: Window, width: number, height: number): Promise<HTMLCanvasElement | null> {
  const doc = win.document;
  const body = copyOf(doc.body, win) as Element | null;
  if (!body) return null;
  const root = doc.documentElement;
  const xhtml = new XMLSerializer().serializeToString(body);
  const style = `<style>${cssText(doc).replace(/<\/style/gi, '')}</style>`;
  const rootAttrs = Array.from(root.attributes)
    .map((a) => ` ${a.name}="${a.value.replace(/&/g, '&amp;').replace(/"/g, '&quot;')}"`)
    .join('');
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}">` +
    `<foreignObject width="100%" height="100%"><html xmlns="http://www.w3.org/1999/xhtml"${rootAttrs}>${style}${xhtml}</html></foreignObject></svg>`;
  const img = await loadImage(`data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`);
  const canvas = doc.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d');
  if (!ctx) return null;
  ctx.drawImage(img, 0, 0);
  for (const el of Array.from(doc.querySelectorAll<HTMLCanvasElement | HTMLImageElement>('canvas, img'))) {
    const r = el.getBoundingClientRect();
    if (r.width < 1 || r.height < 1) continue;
    try {
      ctx.drawImage(el, r.left, r.top, r.width, r.height);
    } catch {
      // A picture that cannot be drawn stays an empty box.
    }
  }
  return canvas;
}

export type PictureResult = { kind: 'taken'; picture: ReportScreenshot } | { kind: 'failed' } | { kind: 'tooLarge'; bytes: number };

async function takePicture(win: Window, maxBytes: number): Promise<PictureResult> {
  const failed: PictureResult = { kind: 'failed' };
  const width = Math.max(1, Math.floor(win.innerWidth));
  const height = Math.max(1, Math.floor(win.innerHeight));
  let full = await drawWindow(win, width, height);
  const blank = (c: HTMLCanvasElement) => looksBlank(c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data);
  if (full && blank(full)) full = await drawWindow(win, width, height);
  if (!full || blank(full)) return failed;
  let smallest = 0;
  for (const w of pictureWidths(width)) {
    const h = Math.max(1, Math.round((height * w) / width));
    const canvas = win.document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    canvas.getContext('2d')!.drawImage(full, 0, 0, w, h);
    const blob = await toPng(canvas);
    if (!blob) return failed;
    if (blob.size <= maxBytes) return { kind: 'taken', picture: { width: w, height: h, bytes: new Uint8Array(await blob.arrayBuffer()) } };
    smallest = blob.size;
  }
  return { kind: 'tooLarge', bytes: smallest };
}

/** Takes the picture within ten seconds, or reports why there is none. */
export async function windowPicture(win: Window, maxBytes: number, timeoutMs = PICTURE_TIMEOUT_MS): Promise<PictureResult> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<'late'>((resolve) => {
    timer = setTimeout(() => resolve('late'), timeoutMs);
  });
  try {
    const result = await Promise.race([takePicture(win, maxBytes).catch((): PictureResult => ({ kind: 'failed' })), late]);
    return result === 'late' ? { kind: 'failed' } : result;
  } finally {
    clearTimeout(timer);
  }
}
