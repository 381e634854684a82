import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { unzlibSync, zlibSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import type { PageSurface, PrintPage } from '../../../src/print/page-surface';
import { pdfNumber } from '../../../src/print/pdf-text';
import { JobCancelled, writePdf, type WritePdfOptions } from '../../../src/print/write-pdf';
import { cancellablePageProgress, exportInfo, exportPrintPdf, type ExportableDocument } from '../../../src/print/export-print-pdf';
import { printFonts } from './print-fonts';
import { squareGlyph, tinyFont } from './tiny-font';
import { PrintFont } from '../../../src/print/print-font';

const black = { r: 0, g: 0, b: 0 };
const red = { r: 255, g: 0, b: 0 };
const latin1 = (bytes: Uint8Array) => Buffer.from(bytes).toString('latin1');
const page = (draw: (s: PageSurface) => void, width = 612, height = 792): PrintPage => ({ width, height, draw });
const options = (extra: Partial<WritePdfOptions> = {}): WritePdfOptions => ({
  info: { creationDate: new Date(Date.UTC(2026, 11, 16, 10, 20, 30)) }, deflate: null, ...extra,
});
const write = async (pages: PrintPage[], extra: Partial<WritePdfOptions> = {}) => latin1(await writePdf(pages, printFonts(), options(extra)));

/** Object bodies by number, read back through the cross-reference table. */
function objects(pdf: string): Map<number, string> {
  const start = Number(/startxref\n(\d+)/.exec(pdf)![1]);
  const lines = pdf.slice(start).split('\n');
  const count = Number(lines[1].split(' ')[1]);
  const out = new Map<number, string>();
  for (let n = 1; n < count; n++) {
    const offset = Number(lines[2 + n].slice(0, 10));
    const head = `${n} 0 obj\n`;
    expect(pdf.slice(offset, offset + head.length)).toBe(head);
    const end = pdf.indexOf('\nendobj\n', offset);
    out.set(n, pdf.slice(offset + head.length, end));
  }
  return out;
}
const find = (pdf: string, needle: string) => [...objects(pdf).values()].filter((body) => body.includes(needle));
const streamData = (body: string) => body.slice(body.indexOf('stream\n') + 7, body.lastIndexOf('\nendstream'));

function run(command: string, args: string[]): string {
  return execFileSync(command, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

describe('writePdf, read back by independent readers', () => {
  it('writes a file qpdf accepts and poppler reads the drawn and hidden texts from', async () => {
    const rgba = new Uint8Array(8 * 8 * 4).map((_, i) => (i % 4 === 3 ? (i * 7) % 256 : 120));
    const cells = new Uint8Array(4 * 3 * 3).fill(90);
    const xmp = '<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/"></x:xmpmeta><?xpacket end="w"?>';
    const bytes = await writePdf([
      page((s) => {
        s.text('Café ½ – done', 72, 100, 'sans', 12, black);
        s.text('Rows 1–40', 72, 130, 'monoBold', 10, red);
        s.symbol(3, 72, 200, 20, black);
        s.symbol(300, 100, 200, 20, red);
        s.image(72, 300, 60, 60, 8, 8, rgba, 0.5);
        s.cellsImage(200, 300, 40, 30, 4, 3, cells);
        s.hiddenText!('find me (here)', 72, 500, 8);
      }),
      page((s) => { s.image(72, 72, 60, 60, 8, 8, rgba); s.text('Second page', 72, 72, 'sansBold', 14, black); }),
    ], printFonts(), options({ deflate: (d) => zlibSync(d), metadataXml: xmp, info: { creationDate: new Date(0), title: 'Fox – é', lang: 'es-419' } }));
    const dir = mkdtempSync(join(tmpdir(), 'quillora-pdf-'));
    const file = join(dir, 'out.pdf');
    writeFileSync(file, bytes);

    expect(run('qpdf', ['--check', file])).toMatch(/No syntax or stream encoding errors/);
    const text = run('pdftotext', ['-enc', 'UTF-8', file, '-']);
    for (const drawn of ['Café ½ – done', 'Rows 1–40', 'find me (here)', 'Second page']) expect(text).toContain(drawn);
    const fonts = run('pdffonts', [file]);
    expect(fonts).toMatch(/[A-Z]{6}\+SchibstedGrotesk-Regular\s+CID TrueType\s+Identity-H\s+yes yes yes/);
    expect(fonts).toMatch(/[A-Z]{6}\+IBMPlexMono-Bold\s+CID TrueType/);
    expect(fonts.match(/Type 3/g)?.length).toBe(2);
    expect(run('pdfinfo', [file])).toMatch(/Title:\s+Fox – é/);

    const pdf = latin1(bytes);
    expect(find(pdf, '/Subtype /Image').length).toBe(3);
    expect(find(pdf, '/SMask ').length).toBe(1);
    expect(find(pdf, '/Type /Catalog')[0]).toContain('/Lang (es-419)');
    expect(find(pdf, '/Type /Metadata')[0]).toContain(xmp);
  });
});

describe('writePdf structure', () => {
  it('puts symbols 255 and 256 into two symbol fonts, and spans the used codes with widths', async () => {
    const pdf = await write([page((s) => { s.symbol(255, 0, 0, 10, black); s.symbol(256, 0, 0, 10, black); s.symbol(512 + 3, 0, 0, 10, black); s.symbol(512 + 7, 0, 0, 10, black); })]);
    const resources = find(pdf, '/ProcSet')[0];
    expect(resources).toMatch(/\/SY0 \d+ 0 R \/SY1 \d+ 0 R \/SY2 \d+ 0 R/);
    const sy2 = find(pdf, '/Name /SY2')[0];
    expect(sy2).toContain('/FirstChar 3 /LastChar 7 /Widths [100 0 0 0 100]');
    expect(sy2).toContain('/Differences [3 /s3 7 /s7]');
    const toUnicode = Number(/\/ToUnicode (\d+) 0 R/.exec(sy2)![1]);
    expect(objects(pdf).get(toUnicode)).toContain('<03> <E203>');
  });

  it('draws symbols as even-odd filled outlines in the 100-unit box', async () => {
    const pdf = await write([page((s) => s.symbol(0, 10, 20, 30, red))]);
    const content = find(pdf, 'Tf 1 0 0 1')[0];
    expect(content).toContain('1 0 0 rg\nBT /SY0 30 Tf 1 0 0 1 10 742 Tm <00> Tj ET');
    const proc = find(pdf, 'd1')[0];
    expect(streamData(proc)).toMatch(/^100 0 0 0 100 100 d1\n[\s\S]* m\n[\s\S]*f\*$/);
  });

  it('embeds no font when nothing is written, and only the hidden-text font for hidden text', async () => {
    const shapes = await write([page((s) => { s.fillRect(0, 0, 10, 10, black); s.line(0, 0, 5, 5, black, 1); })]);
    expect(find(shapes, '/ProcSet')[0]).toContain('/Font <<  >>');
    expect(find(shapes, '/FontFile2')).toEqual([]);
    const hidden = await write([page((s) => s.hiddenText!('a\\b(c)é', 1, 2, 3))]);
    expect(find(hidden, '/ProcSet')[0]).toMatch(/\/Font << \/QLH << \/Type \/Font \/Subtype \/Type1 \/BaseFont \/Helvetica/);
    expect(find(hidden, '3 Tr')[0]).toContain('(a\\\\b\\(c\\)?) Tj');
  });

  it('writes a missing character as glyph 0 without a ToUnicode entry', async () => {
    const pdf = await write([page((s) => s.text('A\u{1F600}', 0, 10, 'sans', 10, black))]);
    const glyphA = printFonts().sans.glyphId(0x41).toString(16).toUpperCase().padStart(4, '0');
    expect(find(pdf, ' Tj ')[0]).toContain(`<${glyphA}0000> Tj`);
    const cmap = find(pdf, 'beginbfchar')[0];
    expect(cmap).toContain(`1 beginbfchar\n<${glyphA}> <0041>\nendbfchar`);
    expect(find(pdf, '/CIDFontType2')[0]).toMatch(/\/W \[0 \[\d+/);
  });

  it('embeds a font without a name table under its tag and "QuilloraFont"', async () => {
    const nameless = new PrintFont(tinyFont({ glyphs: [new Uint8Array(0), squareGlyph()], cmap: [[0x41, 1]] }));
    const pdf = latin1(await writePdf([page((s) => s.text('A', 0, 10, 'mono', 10, black))], { ...printFonts(), mono: nameless }, options()));
    expect(find(pdf, '/Type0')[0]).toMatch(/\/BaseFont \/[A-Z]{6}\+QuilloraFont /);
    expect(find(pdf, '/CIDFontType2')[0]).toContain('/W [1 [510]]');
  });

  it('writes colours, widths and dashes only when they change, and keeps transparency apart', async () => {
    const pdf = await write([page((s) => {
      s.fillRect(1, 2, 3, 4, red);
      s.fillRect(1, 2, 3, 4, red);
      s.fillRect(1, 2, 3, 4, black, 0.25);
      s.fillRect(1, 2, 0, 4, black);
      s.polygon([0, 0, 1, 1], black);
      s.polygon([0, 0, 10, 0, 10, 10], red, 0.25);
      s.line(0, 0, 1, 1, black, 0.5, [2, 1]);
      s.line(0, 0, 1, 1, black, 0.5, [2, 1]);
      s.strokeRect(0, 0, 1, 1, black, 0.5);
    }, 100, 100)]);
    expect(streamData(find(pdf, ' re f')[0])).toBe([
      '1 0 0 rg', '1 94 3 4 re f', '1 94 3 4 re f',
      'q /GA1 gs 0 0 0 rg 1 94 3 4 re f Q',
      'q /GA1 gs 1 0 0 rg 0 100 m 10 100 l 10 90 l h f Q',
      '0 0 0 RG', '0.5 w', '[2 1] 0 d', '0 100 m 1 99 l S', '0 100 m 1 99 l S',
      '[] 0 d', '0 99 1 1 re S', '',
    ].join('\n'));
    expect(find(pdf, '/ProcSet')[0]).toContain('/ExtGState << /GA1 << /Type /ExtGState /ca 0.25 /CA 0.25 >> >>');
  });

  it('stores a picture drawn twice once, and skips pictures with empty sizes or short buffers', async () => {
    const rgba = new Uint8Array(16).fill(255);
    const pdf = await write([
      page((s) => { s.image(0, 0, 10, 10, 2, 2, rgba); s.image(0, 0, 10, 10, 2, 2, rgba, 0); s.image(0, 0, 10, 10, 3, 3, new Uint8Array(35)); }),
      page((s) => { s.image(5, 5, 10, 10, 2, 2, rgba, 0.5); s.cellsImage(0, 0, 10, 10, 2, 2, new Uint8Array(11)); s.cellsImage(0, 0, 0, 10, 1, 1, new Uint8Array(3)); }),
    ]);
    expect(find(pdf, '/ColorSpace /DeviceRGB').length).toBe(1);
    expect(find(pdf, '/ColorSpace /DeviceRGB')[0]).toContain('/Interpolate true /SMask');
    expect((pdf.match(/\/Im1 Do/g) ?? []).length).toBe(2);
    expect(pdf).toContain('q /GA1 gs 10 0 0 10 5 777 cm /Im1 Do Q');
  });

  it('compresses streams longer than 64 bytes and leaves shorter ones and the metadata plain', async () => {
    // The hidden text's operators take 48 bytes around the text.
    const sized = (length: number) => page((s) => s.hiddenText!('x'.repeat(length - 48), 0, 0, 1));
    const pdf = await write([sized(64), sized(70)], { deflate: (d) => zlibSync(d), metadataXml: 'y'.repeat(200) });
    const all = objects(pdf);
    const contents = find(pdf, '/Type /Page ').map((body) => all.get(Number(/\/Contents (\d+)/.exec(body)![1]))!);
    expect(contents.map((body) => /\/Length (\d+)/.exec(body)![1])).toEqual(['64', expect.any(String)]);
    expect(contents[0]).not.toContain('/FlateDecode');
    expect(contents[1]).toContain('/Filter /FlateDecode');
    expect(latin1(unzlibSync(Buffer.from(streamData(contents[1]), 'latin1')))).toHaveLength(70);
    expect(find(pdf, '/Type /Metadata')[0]).not.toContain('FlateDecode');
  });

  it('uses the built-in compressor when none is passed, and none when told so', async () => {
    const long = [page((s) => s.hiddenText!('z'.repeat(100), 0, 0, 1))];
    expect(latin1(await writePdf(long, printFonts(), { info: options().info }))).toContain('/FlateDecode');
    expect(await write(long, { deflate: null })).not.toContain('/FlateDecode');
  });

  it('gives the same bytes for the same pages, and a new date changes only the dates and the identifier', async () => {
    const pages = [page((s) => { s.text('Same', 10, 10, 'mono', 9, black); s.symbol(5, 0, 0, 9, black); })];
    const at = (date: Date) => write(pages, { metadataXml: `<x date="${date.toISOString()}"/>`, info: { creationDate: date, title: 'T' } });
    const first = await at(new Date(Date.UTC(2026, 0, 2, 3, 4, 5)));
    expect(await at(new Date(Date.UTC(2026, 0, 2, 3, 4, 5)))).toBe(first);
    const later = await at(new Date(Date.UTC(2027, 5, 6, 7, 8, 9)));
    expect(first).toContain('/CreationDate (D:20260102030405Z)');
    const mask = (pdf: string) => pdf.replace(/\(D:\d+Z\)/, 'DATE').replace(/date="[^"]*"/, 'XMP').replace(/<[0-9a-f]{32}>/g, 'ID');
    expect(mask(later)).toBe(mask(first));
    expect(/\/ID \[<([0-9a-f]{32})> <\1>\]/.exec(later)![1]).not.toBe(/\/ID \[<([0-9a-f]{32})>/.exec(first)![1]);
  });

  it('writes the information in order, keeps sound custom keys only, and cleans the language', async () => {
    const pdf = await write([page(() => {})], {
      info: {
        creationDate: new Date(0), title: 'T', author: '', creator: 'Quillora', producer: 'Quillora', lang: '<en>)/GB',
        custom: { QuilloraBuyerMark: 'tok', __proto__: 'x', constructor: 'c', Title: 'spoof', '1st': 'no', Empty: '', [`A${'b'.repeat(63)}`]: 'long' },
      },
    });
    expect(find(pdf, '/CreationDate')[0]).toBe(
      '<< /Title <FEFF0054> /Creator <FEFF005100750069006C006C006F00720061> /Producer <FEFF005100750069006C006C006F00720061>'
      + ' /CreationDate (D:19700101000000Z) /QuilloraBuyerMark <FEFF0074006F006B> /constructor <FEFF0063> >>',
    );
    expect(find(pdf, '/Type /Catalog')[0]).toBe('<< /Type /Catalog /Pages 3 0 R /Lang (enGB) /ViewerPreferences << /DisplayDocTitle true >> >>');
    expect(find(await write([page(() => {})], { info: { creationDate: new Date(0), lang: '()' } }), '/Catalog')[0]).toContain('/Lang (en)');
  });

  it('awaits onPage after each page and stops with JobCancelled, writing nothing', async () => {
    const seen: string[] = [];
    const pages = [1, 2, 3].map((n) => page(() => { seen.push(`draw ${n}`); }));
    const writing = writePdf(pages, printFonts(), options({
      onPage: async (index, total) => {
        seen.push(`page ${index} of ${total}`);
        await new Promise((resolve) => setTimeout(resolve, 0));
        if (index === 1) throw new JobCancelled();
      },
    }));
    await expect(writing).rejects.toMatchObject({ name: 'JobCancelled', message: 'cancelled' });
    expect(seen).toEqual(['draw 1', 'page 0 of 3', 'draw 2', 'page 1 of 3']);
  });

  it.each([
    [612, '612'], [0.5, '0.5'], [-0, '0'], [0.0004, '0'], [-1.23456, '-1.235'], [NaN, '0'], [Infinity, '0'], [1e21, '1000000000000000000000'],
    [0.01, '0.01'], [0.105, '0.105'], [-0.0005, '0'], [0.0005, '0.001'], [12.1, '12.1'], [-3.007, '-3.007'], [9100000000000.5, '9100000000000.5'],
  ])('formats %s as %s', (value, text) => expect(pdfNumber(value)).toBe(text));
});

describe('exportPrintPdf', () => {
  const doc = (title: string, width: number, pageCount: number, extra: Partial<ExportableDocument> = {}): ExportableDocument => ({
    title, designer: `${title} maker`, width, height: 700, pageCount, fonts: printFonts(), ...extra,
  });
  const mark = { token: 'tok-123', metadataXml: '<x:xmpmeta xmlns:x="adobe:ns:meta/"/>' };

  it('writes every page of every document at its own size, titled by the first, with the first buyer mark', async () => {
    const painted: string[] = [];
    const bytes = await exportPrintPdf([doc('Fox', 500, 2), doc('Owl', 600, 1, { buyerMark: mark }), doc('Elk', 500, 1, { buyerMark: { ...mark, token: 'later' } })], {
      paint: (d, index, surface) => { painted.push(`${d.title} ${index}`); surface.fillRect(0, 0, 1, 1, black); },
      info: { ...exportInfo(new Date(0), 'de'), author: 'Override' },
      deflate: null,
    });
    const pdf = latin1(bytes);
    expect(painted).toEqual(['Fox 0', 'Fox 1', 'Owl 0', 'Elk 0']);
    expect(find(pdf, '/Type /Page ').map((p) => /MediaBox \[0 0 (\d+) 700\]/.exec(p)![1])).toEqual(['500', '500', '600', '500']);
    const info = find(pdf, '/CreationDate')[0];
    expect(info).toContain(`/Title <FEFF0046006F0078>`);
    expect(info).toContain('/Author <FEFF004F0076006500720072006900640065>');
    expect(info).toContain('/QuilloraBuyerMark <FEFF0074006F006B002D003100320033>');
    expect(find(pdf, '/Type /Metadata')[0]).toContain(mark.metadataXml);
    expect(find(pdf, '/Catalog')[0]).toContain('/Lang (de)');
  });

  it('refuses an empty list, and stops between pages once the user cancels', async () => {
    await expect(exportPrintPdf([], { paint: () => {}, info: { creationDate: new Date(0) } })).rejects.toThrow('Cannot export a PDF without a print document.');
    const progress: string[] = [];
    let cancel = false;
    const onPage = cancellablePageProgress((done, total) => { progress.push(`${done}/${total}`); cancel = done === 2; }, () => cancel);
    await expect(exportPrintPdf(doc('Fox', 500, 4), { paint: () => {}, info: { creationDate: new Date(0) }, onPage })).rejects.toBeInstanceOf(JobCancelled);
    expect(progress).toEqual(['1/4', '2/4']);
  });
});
