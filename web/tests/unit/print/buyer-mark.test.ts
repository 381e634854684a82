import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { Deflate } from 'fflate';
import { exportPrintPdf } from '../../../src/print/export-print-pdf';
import { paintPrintPage } from '../../../src/print/paint-print-page';
import type { PrintDocument } from '../../../src/print/print-document';
import { findBuyerMarkInPdf } from '../../../src/print/buyers/find-in-pdf';
import { buyerCopyPdf } from '../../../src/print/buyers/buyer-copy-pdf';
import { decodeGrid, pickOrientation, type GridDecoding, type LineSet } from '../../../src/print/buyers/decode-grid';
import {
  base64Url, buyerMarkXmp, copyIdFromBits, crc8, decodeMarkToken, gridBits, makeCopyId, markToken, prepareBuyerMark, simplifyForFont, type MarkPlan,
} from '../../../src/print/buyers/mark';
import { documentFor, stripedChart, wording } from './print-fixtures';
import { printFonts } from './print-fonts';

const run = (command: string, args: string[]) => execFileSync(command, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
const plan = (extra: Partial<MarkPlan> = {}): MarkPlan => ({
  name: 'Bo Dahl', order: '#1234', copyId: makeCopyId({ patternKey: 'pattern-1', name: 'Bo Dahl', order: '#1234', madeOn: '2026-12-17' }, 0),
  madeOn: '2026-12-17', title: 'Harbour Lights', placement: 'bottom', ...extra,
});
const CHART_ONLY = { sections: { cover: true, notes: false, materials: false, chart: true, instructions: false, terms: false } };

function markedDocument(markPlan: MarkPlan, settings: Record<string, unknown> = {}, cols = 60, rows = 70): PrintDocument {
  return documentFor(stripedChart('graphghan', cols, rows, 3), { ...CHART_ONLY, ...settings }, { buyerMark: prepareBuyerMark(markPlan, wording, printFonts()) });
}

async function pdfOf(document: PrintDocument): Promise<Uint8Array> {
  return exportPrintPdf({ ...document, title: document.info.title, designer: document.info.designer, pageCount: document.pages.length }, {
    paint: (d, index, surface) => paintPrintPage(d, index, surface),
    info: { creationDate: new Date(Date.UTC(2026, 11, 17)) },
  });
}

const tempFile = (name: string, bytes?: Uint8Array) => {
  const file = join(mkdtempSync(join(tmpdir(), 'quillora-mark-')), name);
  if (bytes) writeFileSync(file, bytes);
  return file;
};

describe('the mark itself', () => {
  it('copy ids are eight hex digits that change with every fact and with the counter', () => {
    const facts = { patternKey: 'p', name: 'Ann', order: '1', madeOn: '2026-01-01' };
    const ids = new Set([
      makeCopyId(facts, 0), makeCopyId(facts, 1), makeCopyId({ ...facts, name: 'Anne' }, 0), makeCopyId({ ...facts, order: '' }, 0),
      makeCopyId({ ...facts, patternKey: 'q' }, 0), makeCopyId({ ...facts, madeOn: '2026-01-02' }, 0),
    ]);
    expect(ids.size).toBe(6);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}$/);
    expect(makeCopyId(facts, 0)).toBe(makeCopyId({ ...facts }, 0));
  });

  it('grid bits carry the id, a CRC-8 and a parity bit; one flipped bit is refused', () => {
    expect(crc8([0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39])).toBe(0xf4); // the CRC-8 check value
    for (const id of ['00000000', 'ffffffff', '8badf00d', plan().copyId]) {
      const bits = gridBits(id);
      expect(bits).toHaveLength(41);
      expect(copyIdFromBits(bits)).toBe(id);
      for (const flip of [0, 17, 35, 40]) expect(copyIdFromBits(bits.map((b, i) => (i === flip ? 1 - b : b)))).toBeNull();
    }
  });

  it('the token round-trips the exact text and is refused when damaged or of another version', () => {
    const odd = plan({ name: 'Zoë "Ł" <&>\u0001 😀', order: '' });
    const token = markToken(odd);
    expect(token).toMatch(/^[A-Za-z0-9_-]+$/);
    expect(decodeMarkToken(token)).toEqual({ name: odd.name, order: '', copyId: odd.copyId, madeOn: odd.madeOn, title: odd.title, carriers: ['metadata', 'text', 'grid'] });
    const encode = (record: unknown) => base64Url(new TextEncoder().encode(JSON.stringify(record)));
    expect(decodeMarkToken(encode({ v: 1, n: 'A', id: '0123abcd' }))).toMatchObject({ order: '', title: '', carriers: ['metadata', 'text', 'grid'] });
    for (const bad of [encode({ v: 2, n: 'A', id: '0123abcd' }), encode({ v: 1, n: 'A', id: '0123ABCD' }), encode({ v: 1, id: '0123abcd' }), encode([1]),
      `${token}!`, token.slice(0, 4 * 3 + 1), base64Url(new Uint8Array([0xff, 0xfe, 0x22]))]) {
      expect(decodeMarkToken(bad)).toBeNull();
    }
  });

  it('XMP values drop characters XML forbids and escape markup, while the token keeps the exact text', () => {
    const odd = plan({ name: 'Ann\u0000\u0008 & <Bo> "x"\uFFFE', title: '' });
    const token = markToken(odd);
    const xmp = buyerMarkXmp(odd, token);
    expect(xmp).toContain('<qlb:licensedTo>Ann &amp; &lt;Bo&gt; &quot;x&quot;</qlb:licensedTo>');
    expect(xmp).not.toContain('dc:title');
    expect(xmp.split('\n')[0]).toContain('W5M0MpCehiHzreSzNTczkc9d');
    expect(xmp.trim().endsWith('<?xpacket end="w"?>')).toBe(true);
    expect(decodeMarkToken(token)?.name).toBe(odd.name);
    // The packet parses as XML once its header and trailer are set aside.
    expect(() => execFileSync('python3', ['-c', 'import sys,xml.dom.minidom as m; m.parseString(sys.stdin.buffer.read())'], { input: xmp })).not.toThrow();
  });

  it('names are simplified for the print font and shortened past 60 characters', () => {
    const has = (code: number) => code < 0x250;
    expect(simplifyForFont('Łukasz Ørsted', (c) => c < 0x80)).toEqual({ text: 'Lukasz Orsted', simplified: true, shortened: false });
    expect(simplifyForFont('Ğül', (c) => c < 0x80).text).toBe('Gul');
    expect(simplifyForFont('王芳', has).text).toBe('??');
    const long = simplifyForFont('x'.repeat(61), has);
    expect([...long.text]).toHaveLength(60);
    expect(long.text.endsWith('…')).toBe(true);
    const prepared = prepareBuyerMark(plan({ name: '王芳 Ng' }), wording, printFonts());
    expect(prepared.simplified).toBe(true);
    expect(prepared.line).toBe('Licensed to ?? Ng · Order #1234');
    expect(decodeMarkToken(prepared.token)?.name).toBe('王芳 Ng');
    expect(prepareBuyerMark(plan({ order: '' }), wording, printFonts()).line).toBe('Licensed to Bo Dahl');
    expect(prepareBuyerMark(plan({ placement: 'hidden' }), wording, printFonts()).line).toBe('');
  });
});

describe('checking a PDF', () => {
  it('a marked copy is found by all three carriers', async () => {
    const p = plan();
    const result = findBuyerMarkInPdf(await pdfOf(markedDocument(p)));
    expect(result.status).toBe('found');
    expect(result.copyId).toBe(p.copyId);
    expect(result.findings.map((f) => f.carrier).sort()).toEqual(['grid', 'metadata', 'text']);
    expect(result.mark).toMatchObject({ name: 'Bo Dahl', order: '#1234', title: 'Harbour Lights' });
    expect(result.placedCount).toBe(3);
  });

  it('a buyer copy carries only the title in its information, and every carrier', async () => {
    const p = plan();
    const file = tempFile('copy.pdf', await buyerCopyPdf([markedDocument(p)], 'Harbour Lights', { now: new Date(Date.UTC(2026, 11, 17)) }));
    const info = run('pdfinfo', [file]);
    expect(info).toMatch(/Title:\s+Harbour Lights/);
    expect(info).not.toMatch(/Author:|Creator:|Producer:/);
    expect(run('qpdf', ['--check', file])).toMatch(/No syntax or stream encoding errors/);
    expect(findBuyerMarkInPdf(new Uint8Array(readFileSync(file))).findings).toHaveLength(3);
  });

  it('a hidden placement prints no licence line but keeps every carrier', async () => {
    const bytes = await pdfOf(markedDocument(plan({ placement: 'hidden' })));
    const file = tempFile('hidden.pdf', bytes);
    expect(run('pdftotext', [file, '-'])).not.toContain('Licensed to');
    expect(findBuyerMarkInPdf(bytes).findings).toHaveLength(3);
  });

  it('a copy re-saved by qpdf without its metadata is still found by the page text and the grid', async () => {
    const source = tempFile('copy.pdf', await pdfOf(markedDocument(plan())));
    const stripped = tempFile('stripped.pdf');
    // A new file holding only the pages: no catalog metadata, no information dictionary.
    run('qpdf', ['--empty', '--pages', source, '--', '--object-streams=generate', stripped]);
    expect(readFileSync(stripped, 'latin1')).not.toMatch(/qlb:mark|QuilloraBuyerMark/);
    const result = findBuyerMarkInPdf(new Uint8Array(readFileSync(stripped)));
    expect(result.status).toBe('found');
    expect(result.findings.map((f) => f.carrier).sort()).toEqual(['grid', 'text']);
  });

  it('cells under 2.5 points carry no grid mark; the other carriers still name the copy', async () => {
    const document = markedDocument(plan(), { sizing: 'perPage', colsPerPage: 220, fillChartPages: false }, 220, 100);
    expect(Math.min(document.pagination.cellWidth, document.pagination.cellHeight)).toBeLessThan(2.5);
    const result = findBuyerMarkInPdf(await pdfOf(document));
    expect(result.status).toBe('found');
    expect(result.findings.map((f) => f.carrier).sort()).toEqual(['metadata', 'text']);
  });

  it('statuses for what is not a readable marked PDF', async () => {
    const enc = new TextEncoder();
    const unmarked = await pdfOf(documentFor(stripedChart('graphghan', 60, 70, 3), CHART_ONLY));
    const cases: [Uint8Array, string][] = [
      [enc.encode('%PDF-1'), 'notPdf'],
      [enc.encode('hello, this is plain text and no PDF'), 'notPdf'],
      [enc.encode('%PDF-1.7\n1 0 obj << /Encrypt 5 0 R >> endobj\n'), 'encrypted'],
      [enc.encode('%PDF-1.7\nnothing here at all, no objects\n'), 'unreadable'],
      [unmarked, 'notFound'],
    ];
    for (const [bytes, status] of cases) expect(findBuyerMarkInPdf(bytes).status).toBe(status);
  });

  it('marks that disagree are conflicting', async () => {
    const bytes = await pdfOf(markedDocument(plan()));
    const other = markToken(plan({ name: 'Eve', copyId: '0badc0de' }));
    const text = new TextDecoder('latin1').decode(bytes).replace(/<qlb:mark>[^<]*<\/qlb:mark>/, `<qlb:mark>${other}</qlb:mark>`);
    const result = findBuyerMarkInPdf(Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff));
    expect(result.status).toBe('conflicting');
    expect(result.copyId).toBe(plan().copyId);
  });

  it('a deflate bomb stream is skipped without being held, and the page text still counts', () => {
    const chunks: Uint8Array[] = [];
    const deflate = new Deflate({ level: 1 }, (chunk) => { chunks.push(chunk); });
    const zeros = new Uint8Array(1 << 20);
    for (let i = 0; i < 64; i++) deflate.push(zeros, false);
    deflate.push(new Uint8Array(0), true);
    const bomb = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
    chunks.reduce((at, c) => { bomb.set(c, at); return at + c.length; }, 0);
    // zlib framing around the raw deflate data
    const zlib = new Uint8Array(bomb.length + 6);
    zlib.set([0x78, 0x01]);
    zlib.set(bomb, 2);
    const enc = new TextEncoder();
    const head = enc.encode(`%PDF-1.7\n1 0 obj << /Type /Page >> endobj\n2 0 obj << /Length ${zlib.length} /Filter /FlateDecode >>\nstream\n`);
    const page = `BT (Quillora buyer mark: ${markToken(plan())}) Tj ET`;
    const tail = enc.encode(`\nendstream\nendobj\n3 0 obj << /Length ${page.length} >>\nstream\n${page}\nendstream\nendobj\n%%EOF\n`);
    const file = new Uint8Array(head.length + zlib.length + tail.length);
    file.set(head);
    file.set(zlib, head.length);
    file.set(tail, head.length + zlib.length);
    const before = process.memoryUsage().arrayBuffers;
    const result = findBuyerMarkInPdf(file);
    expect(process.memoryUsage().arrayBuffers - before).toBeLessThan(128 * 1024 * 1024);
    expect(result.status).toBe('found');
    expect(result.findings.map((f) => f.carrier)).toEqual(['text']);
  });
});

describe('decoding the grid', () => {
  // A page's lines drawn as the painter draws them: a border, tenth lines, minor lines moved by the bits.
  function lineSet(copyId: string, cols: number, rows: number, cell: number, shift: number): LineSet {
    const bits = gridBits(copyId);
    const axis = (count: number, bitOf: (k: number) => number) => {
      const positions: number[] = [];
      const strong: boolean[] = [];
      for (let k = 0; k <= count; k++) {
        const major = k % 10 === 0 || k === count;
        positions.push(k * cell + (major ? 0 : bits[bitOf(k)] ? shift : -shift));
        strong.push(major);
      }
      return { positions, strong };
    };
    return { vertical: axis(cols, (k) => k % 41), horizontal: axis(rows, (k) => (k + 20) % 41) };
  }
  const turn = (set: LineSet): LineSet => ({ vertical: set.horizontal, horizontal: { positions: set.vertical.positions.map((p) => -p).reverse(), strong: [...set.vertical.strong].reverse() } });

  it('reads the id in every orientation and refuses unshifted or too-small grids', () => {
    const id = '8badf00d';
    const set = lineSet(id, 60, 70, 10, 0.2);
    expect(decodeGrid([set])?.copyId).toBe(id);
    expect(decodeGrid([turn(set)])?.copyId).toBe(id);
    expect(decodeGrid([turn(turn(set))])?.copyId).toBe(id);
    expect(decodeGrid([lineSet(id, 60, 70, 10, 0)])).toBeNull();
    expect(decodeGrid([lineSet(id, 8, 8, 10, 0.2)])).toBeNull();
  });

  it('near ties between two ids give no result', () => {
    const decoding = (copyId: string, agreement: number): GridDecoding => ({
      copyId, agreement, residuals: 100, meanResidual: 0.02, spread: 0.1, orientation: { swapped: false, mirrorColumns: false, mirrorRows: false },
    });
    expect(pickOrientation([decoding('aaaaaaaa', 0.9), decoding('bbbbbbbb', 0.89)])).toBeNull();
    expect(pickOrientation([decoding('aaaaaaaa', 0.9), decoding('bbbbbbbb', 0.85)])?.copyId).toBe('aaaaaaaa');
    expect(pickOrientation([decoding('aaaaaaaa', 0.9), decoding('aaaaaaaa', 0.9)])?.copyId).toBe('aaaaaaaa');
  });
});

describe('hostile files', () => {
  const enc = new TextEncoder();
  it.each<[string, () => string]>([
    ['dictionaries nested 100,000 deep', () => `%PDF-1.7\n1 0 obj ${'<<'.repeat(100_000)} /Type /Page ${'>>'.repeat(100_000)}\nstream\nq Q\nendstream\nendobj\n`],
    ['a length far past the end', () => '%PDF-1.7\n1 0 obj << /Length 999999999999 >>\nstream\n0 0 m 10 0 l S\nendstream\nendobj\n/Type /Page\n'],
    ['a content stream of 200,000 saves and matrices', () => `%PDF-1.7\n1 0 obj << /Type /Page >> endobj\n2 0 obj << >>\nstream\n${'q 2 0 0 2 1 1 cm '.repeat(200_000)}\nendstream\nendobj\n`],
    ['a million stream keywords after unclosed dictionaries', () => `%PDF-1.7\n1 0 obj << /Type /Page >> endobj\n${'>>stream\n'.repeat(1_000_000)}`],
    ['300,000 empty streams', () => `%PDF-1.7\n1 0 obj << /Type /Page >> endobj\n${'<< >>stream\nendstream\n'.repeat(300_000)}`],
    ['an inline image with no end', () => `%PDF-1.7\n1 0 obj << /Type /Page >> endobj\n2 0 obj << >>\nstream\nBI /W 1 ID ${'x'.repeat(5_000_000)}\nendstream\nendobj\n`],
    ['a mark entry of brackets nested 100,000 deep', () => `%PDF-1.7\n1 0 obj << /Type /Page /QuilloraBuyerMark ${'('.repeat(100_000)} >> endobj\n`],
    ['a megabyte of token characters after the hidden-text words', () => `%PDF-1.7\n1 0 obj << /Type /Page >> endobj\nQuillora buyer mark: ${'A'.repeat(1 << 20)}\n<qlb:mark>${'B'.repeat(1 << 20)}`],
  ])('%s: a status, no throw', (_, make) => {
    const result = findBuyerMarkInPdf(enc.encode(make()));
    expect(['notFound', 'unreadable']).toContain(result.status);
  });

  it('a token naming __proto__ and constructor is plain data', () => {
    const token = base64Url(enc.encode('{"v":1,"n":"__proto__","id":"0123abcd","__proto__":{"polluted":true},"constructor":{"x":1}}'));
    const mark = decodeMarkToken(token);
    expect(mark?.name).toBe('__proto__');
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });
});
