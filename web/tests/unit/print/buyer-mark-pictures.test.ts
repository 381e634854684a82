import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { exportPrintPdf } from '../../../src/print/export-print-pdf';
import { paintPrintPage } from '../../../src/print/paint-print-page';
import { checkPictureIntake, findBuyerMarkInPictures, greyFromRgba, type GreyPicture } from '../../../src/print/buyers/find-in-pictures';
import { makeCopyId, prepareBuyerMark, type MarkPlan } from '../../../src/print/buyers/mark';
import { documentFor, stripedChart, wording } from './print-fixtures';
import { printFonts } from './print-fonts';

const plan: MarkPlan = {
  name: 'Bo Dahl', order: '#1234', copyId: makeCopyId({ patternKey: 'p', name: 'Bo Dahl', order: '#1234', madeOn: '2026-12-17' }, 0),
  madeOn: '2026-12-17', title: 'Harbour Lights', placement: 'bottom',
};
const CHART_ONLY = { sections: { cover: false, notes: false, materials: false, chart: true, instructions: false, terms: false } };

/** A binary PGM as pdftoppm writes it with -gray. */
function readPgm(bytes: Uint8Array): GreyPicture {
  const head = new TextDecoder('latin1').decode(bytes.subarray(0, 64)).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/);
  if (!head) throw new Error('not a PGM');
  const width = Number(head[1]), height = Number(head[2]);
  return { width, height, grey: Float32Array.from(bytes.subarray(head[0].length, head[0].length + width * height)) };
}

async function rasterOf(markPlan: MarkPlan | null, dpi: number): Promise<GreyPicture> {
  const document = documentFor(stripedChart('graphghan', 60, 70, 3), CHART_ONLY, markPlan ? { buyerMark: prepareBuyerMark(markPlan, wording, printFonts()) } : {});
  const bytes = await exportPrintPdf({ ...document, title: document.info.title, designer: document.info.designer, pageCount: document.pages.length }, {
    paint: (d, index, surface) => paintPrintPage(d, index, surface), info: { creationDate: new Date(Date.UTC(2026, 11, 17)) },
  });
  const dir = mkdtempSync(join(tmpdir(), 'quillora-scan-'));
  writeFileSync(join(dir, 'copy.pdf'), bytes);
  execFileSync('pdftoppm', ['-r', String(dpi), '-gray', '-f', '1', '-l', '1', '-singlefile', join(dir, 'copy.pdf'), join(dir, 'page')]);
  return readPgm(new Uint8Array(readFileSync(join(dir, 'page.pgm'))));
}

const rotate = (p: GreyPicture): GreyPicture => {
  const grey = new Float32Array(p.grey.length);
  for (let y = 0; y < p.height; y++) for (let x = 0; x < p.width; x++) grey[x * p.height + (p.height - 1 - y)] = p.grey[y * p.width + x];
  return { width: p.height, height: p.width, grey };
};

describe('checking a scan or screenshot', () => {
  it.each([150, 300])('a page rastered at %i dpi gives the copy id back, also turned a quarter', async (dpi) => {
    const picture = await rasterOf(plan, dpi);
    expect(findBuyerMarkInPictures([picture])?.copyId).toBe(plan.copyId);
    expect(findBuyerMarkInPictures([rotate(picture)])?.copyId).toBe(plan.copyId);
  });

  it('an unmarked page gives nothing', async () => {
    expect(findBuyerMarkInPictures([await rasterOf(null, 150)])).toBeNull();
  });

  it('pictures past the intake caps are refused from their header, never decoded', () => {
    const png = (width: number, height: number) => {
      const bytes = new Uint8Array(33);
      bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
      new DataView(bytes.buffer).setUint32(16, width);
      new DataView(bytes.buffer).setUint32(20, height);
      bytes.set([8, 6, 0, 0, 0], 24);
      return bytes;
    };
    expect(checkPictureIntake(png(4000, 3000))).toEqual({ ok: true, width: 4000, height: 3000 });
    expect(checkPictureIntake(png(16_385, 10)).ok).toBe(false);
    expect(checkPictureIntake(new TextEncoder().encode('not a picture at all')).ok).toBe(false);
    const huge = new Uint8Array(104_857_601);
    huge.set(png(10, 10));
    expect(checkPictureIntake(huge).ok).toBe(false);
  });

  it('see-through pixels count as white', () => {
    expect(Array.from(greyFromRgba(new Uint8Array([0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 255]), 3, 1).grey).map(Math.round)).toEqual([255, 0, 76]);
  });
});
