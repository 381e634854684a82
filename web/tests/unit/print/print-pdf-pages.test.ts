import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createCanvas } from '@napi-rs/canvas';
import { describe, expect, it } from 'vitest';
import type { CanvasLike } from '../../../src/render/types';
import { renderPrintPage } from '../../../src/print/canvas-surface';
import { exportPrintPdf } from '../../../src/print/export-print-pdf';
import { paintPrintPage } from '../../../src/print/paint-print-page';
import type { PrintDocument } from '../../../src/print/print-document';
import { documentFor, paletteEntry, stripedChart } from './print-fixtures';

const run = (command: string, args: string[]) => execFileSync(command, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
const factory = (w: number, h: number) => createCanvas(w, h) as unknown as CanvasLike;

async function writeDocument(document: PrintDocument): Promise<string> {
  const bytes = await exportPrintPdf({ ...document, title: document.info.title, designer: document.info.designer, pageCount: document.pages.length }, {
    paint: (d, index, surface) => paintPrintPage(d, index, surface),
    info: { creationDate: new Date(Date.UTC(2026, 11, 17)) },
  });
  const file = join(mkdtempSync(join(tmpdir(), 'quillora-print-')), 'pattern.pdf');
  writeFileSync(file, bytes);
  return file;
}

function fullDocument(): PrintDocument {
  const pattern = stripedChart('crossStitch', 70, 80, 4, { notes: 'Start in the middle of the fabric.' });
  pattern.palette[0] = paletteEntry(1, { name: 'Deep Harbour Blue', symbolId: 'circle', thread: { brand: 'Anchor', code: '403', name: 'Black' } });
  return documentFor(pattern, { bwSheet: true, fillChartPages: false, keyOnChartPages: true }, {
    terms: 'You may make and sell the finished piece.',
    sizeLines: [{ label: 'Small', width: 0.8, dash: [5, 2.5], segments: [[0, 0, 40, 0], [40, 0, 40, 50], [0, 50, 40, 50]] }], sizeLinesLabel: 'Sizes',
    objects: { fractional: [[5, { halves: [1, 2], quarters: [0, 0, 0, 0] }]], backstitch: [{ x0: 0, y0: 0, x1: 40, y1: 30, key: 3 }] },
    sizeTables: [{ title: 'Finished sizes', columns: ['Size', 'Width'], rows: [['Small', '40 cm'], ['Large', '60 cm']], lede: 'Measured flat.' }],
    instructions: { state: 'included', text: 'Begin at the top.\nRow 1: 3 A, 3 B.\nRow 2: 3 C, 3 D.\n', rows: [
      { number: 1, line: 'Row 1: 3 A, 3 B.', verified: true }, { number: 2, line: 'Row 2: 3 C, 3 D.', verified: true },
    ] },
    brand: { name: 'Lind Studio', scope: 'every' },
    buyerMark: { token: 'QLB1-ABC', gridBits: Array.from({ length: 41 }, (_, i) => i % 3 === 0 ? 1 : 0), line: 'Licensed to Bo Dahl', placement: 'bottom', metadataXml: '' },
  });
}

describe('printed documents through the PDF writer', () => {
  it('a document with every page kind passes qpdf and reads back with its title, page labels, key rows and instructions', async () => {
    const document = fullDocument();
    expect(new Set(document.pages.map((p) => p.kind))).toEqual(new Set(['cover', 'notes', 'sizeTable', 'materials', 'chart', 'instructions', 'terms']));
    const file = await writeDocument(document);
    if (process.env.QUILLORA_DUMP) writeFileSync('/tmp/full.pdf', readFileSync(file));
    expect(run('qpdf', ['--check', file])).toMatch(/No syntax or stream encoding errors/);
    expect(run('pdfinfo', [file])).toMatch(new RegExp(`Pages:\\s+${document.pages.length}\\b`));
    const text = run('pdftotext', ['-enc', 'UTF-8', '-layout', file, '-']);
    expect(text).toContain('Harbour Lights');
    expect(text).toContain(`Page 1 of ${document.pages.length}`);
    expect(text).toMatch(/Deep Harbour Blue\s+#403/);
    expect(text).toContain('Row 1: 3 A, 3 B.');
    expect(text).toContain('Licensed to Bo Dahl');
    expect(text).toContain('Quillora buyer mark: QLB1-ABC');
    expect(text).toMatch(/Large\s+60 cm/);
    const poster = await writeDocument(documentFor(stripedChart('crossStitch', 30, 40), {}, { poster: true }));
    expect(run('qpdf', ['--check', poster])).toMatch(/No syntax or stream encoding errors/);
  });

  it('a chart page on the canvas and the same page rendered from the PDF agree', async () => {
    const pattern = stripedChart('graphghan', 30, 30, 3);
    const document = documentFor(pattern, { sections: { cover: false, notes: false, materials: false, chart: true, instructions: false, terms: false } });
    const file = await writeDocument(document);
    const scale = 1;
    const out = join(mkdtempSync(join(tmpdir(), 'quillora-render-')), 'page');
    run('pdftoppm', ['-r', String(72 * scale), '-f', '1', '-l', '1', '-singlefile', '-png', file, out]);
    const { loadImage } = await import('@napi-rs/canvas');
    const fromPdf = await loadImage(readFileSync(`${out}.png`));
    const canvas = renderPrintPage(document, 0, { scale, canvasFactory: factory });
    expect([canvas.width, canvas.height]).toEqual([612, 792]);
    const pdfCanvas = createCanvas(canvas.width, canvas.height);
    pdfCanvas.getContext('2d').drawImage(fromPdf, 0, 0);
    const a = (canvas.getContext('2d') as ReturnType<ReturnType<typeof createCanvas>['getContext']>).getImageData(0, 0, canvas.width, canvas.height).data;
    const b = pdfCanvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    // Hairlines differ by a pixel between the two rasterisers, so compare 8 × 8 blocks.
    const block = 8;
    const mean = (data: Uint8ClampedArray, bx: number, by: number) => {
      let sum = 0;
      for (let y = by; y < by + block; y++) for (let x = bx; x < bx + block; x++) {
        const i = (y * canvas.width + x) * 4;
        sum += data[i]! + data[i + 1]! + data[i + 2]!;
      }
      return sum / (block * block * 3);
    };
    let differing = 0;
    let inked = 0;
    let blocks = 0;
    for (let by = 0; by + block <= canvas.height; by += block) {
      for (let bx = 0; bx + block <= canvas.width; bx += block) {
        const ours = mean(a, bx, by);
        blocks++;
        if (Math.abs(ours - mean(b, bx, by)) > 24) differing++;
        if (ours < 200) inked++;
      }
    }
    expect(inked).toBeGreaterThan(500);
    if (process.env.QUILLORA_DUMP) { writeFileSync('/tmp/canvas.png', (canvas as unknown as { toBuffer(kind: 'image/png'): Buffer }).toBuffer('image/png')); writeFileSync('/tmp/pdf.png', readFileSync(`${out}.png`)); }
    expect(differing / blocks).toBeLessThan(0.02);
  });

  it('reuses a given canvas, resized to the page at the scale', () => {
    const document = documentFor(stripedChart('graphghan', 10, 10));
    const canvas = factory(5, 5);
    expect(renderPrintPage(document, 0, { scale: 0.5, canvas, canvasFactory: factory })).toBe(canvas);
    expect([canvas.width, canvas.height]).toEqual([306, 396]);
  });
});
