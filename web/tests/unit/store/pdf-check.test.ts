// A store PDF whose links act is refused, even where PDF.js drops the action
// without a trace; plain links and drawn pages pass.
import { PDFDocument, PDFName, PDFString, type PDFObject } from 'pdf-lib';
import { describe, expect, it } from 'vitest';
import { ACTIVE_CONTENT, validateStorePdf } from '../../../src/store/pdf-check';
import { makePdf, nodePdfLibrary, PDFJS_BASE } from '../pdf/pdf-fixtures';

const check = (bytes: Uint8Array) => validateStorePdf(bytes, nodePdfLibrary, PDFJS_BASE).then(() => 'plain', (e: Error) => e.message);

async function pdfWithLink(action: Record<string, string | PDFObject>, useObjectStreams: boolean): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const page = doc.addPage([100, 100]);
  const annotation = doc.context.register(
    doc.context.obj({ Type: 'Annot', Subtype: 'Link', Rect: [0, 0, 50, 50], Border: [0, 0, 0], A: action }),
  );
  page.node.set(PDFName.of('Annots'), doc.context.obj([annotation]));
  return doc.save({ useObjectStreams });
}

const script = { S: 'JavaScript', JS: PDFString.of('app.alert(1)') };

describe('the store PDF check', () => {
  it.each<[string, () => Promise<Uint8Array>, string]>([
    ['a link running a script, in an object stream', () => pdfWithLink(script, true), ACTIVE_CONTENT],
    ['a link running a script, as a plain object', () => pdfWithLink(script, false), ACTIVE_CONTENT],
    ['a link launching a file', () => pdfWithLink({ S: 'Launch', F: PDFString.of('run.sh') }, true), ACTIVE_CONTENT],
    ['a link to a web page', () => pdfWithLink({ S: 'URI', URI: PDFString.of('https://example.com/') }, true), 'plain'],
    ['drawn pages', () => makePdf([{ rects: 3, texts: 2, images: 1 }]), 'plain'],
  ])('%s', async (_, make, expected) => {
    expect(await check(await make())).toBe(expected);
  });

  it('reads a script action whose name is written with escapes', async () => {
    const plain = new TextDecoder('latin1').decode(await pdfWithLink(script, false));
    expect(plain).toContain('/JavaScript');
    const escaped = Uint8Array.from(plain.replace('/S /JavaScript', '/S /Java#53cript'), (c) => c.charCodeAt(0));
    expect(await check(escaped)).toBe(ACTIVE_CONTENT);
  });
});
