// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { artToChart } from '../../../src/clip-art/art-to-chart';
import { conversionKindOf, GraphicImportError } from '../../../src/clip-art/import-errors';
import { readGraphicFile } from '../../../src/clip-art/import-graphic';
import { cleanSvg } from '../../../src/clip-art/svg-clean';

const wrap = (body: string, attrs = 'viewBox="0 0 32 32"') => `<svg xmlns="http://www.w3.org/2000/svg" ${attrs}>${body}</svg>`;
const kindOf = (run: () => unknown) => {
  try {
    run();
    return 'ok';
  } catch (error) {
    return error instanceof GraphicImportError ? error.kind : `other: ${String(error)}`;
  }
};

describe('cleanSvg', () => {
  it.each([
    ['a DOCTYPE', `<!DOCTYPE svg [<!ENTITY x "y">]>${wrap('')}`, 'unreadable'],
    ['a root that is not svg', '<html xmlns="http://www.w3.org/1999/xhtml"/>', 'unreadable'],
    ['svg outside the SVG namespace', '<svg viewBox="0 0 1 1"/>', 'unreadable'],
    ['a parse error', `${wrap('<path>')}`, 'unreadable'],
    ['a view box of zero width', wrap('', 'viewBox="0 0 0 10"'), 'unreadable'],
    ['nesting 65 deep', wrap('<g>'.repeat(64) + '</g>'.repeat(64)), 'tooBig'],
    ['10,001 elements', wrap('<rect/>'.repeat(10_000)), 'tooBig'],
    ['129 dashes', wrap(`<path stroke-dasharray="${Array(129).fill(2).join(' ')}"/>`), 'tooBig'],
    ['a side over 16,384 pixels', wrap('', 'width="20000" height="10"'), 'tooBig'],
    ['too many pixels in inches', wrap('', 'width="50in" height="50in"'), 'tooBig'],
    ['64 deep is fine', wrap('<g>'.repeat(63) + '</g>'.repeat(63)), 'ok'],
  ])('refuses %s', (_name, text, kind) => {
    expect(kindOf(() => cleanSvg(text))).toBe(kind);
  });

  it('keeps the drawing but drops outside references, scripts, foreign objects, events and text outside text', () => {
    const { svg } = cleanSvg(wrap(
      '<script>alert(1)</script><foreignObject><div xmlns="http://www.w3.org/1999/xhtml">x</div></foreignObject>'
      + '<path id="p" d="M0 0L10 10" fill="url(https://example.com/x.svg#a)" stroke="red" onclick="alert(1)" style="stroke-width: 2; fill: url(#g)"/>'
      + '<circle cx="5" cy="5" r="3" fill="url(#g)"/>loose<text x="1">Hi</text><image href="x.png"/>',
    ));
    expect(svg).not.toMatch(/script|foreignObject|onclick|example|image|loose|alert/);
    expect(svg).toContain('d="M0 0L10 10"');
    expect(svg).toContain('stroke="red"');
    expect(svg).toContain('stroke-width="2"');
    // The style's local fill stands; the outside one is gone.
    expect(svg).toContain('fill="url(#g)"');
    expect(svg).toContain('>Hi</text>');
  });

  it('clamps huge strokes and miter limits and drops dashes that would never end', () => {
    const { svg } = cleanSvg(wrap(
      '<path id="a" stroke-width="1e9" stroke-dashoffset="-1e12" stroke-miterlimit="1000"/>'
      + '<path id="b" stroke-dasharray="0 0"/><path id="c" stroke-dasharray="0.01 3"/><path id="d" stroke-dasharray="2 3"/>'
      + '<g transform="scale(1000)"><path id="e" stroke-dasharray="2 3"/></g><path id="f" font-family="url(x)" fill="expression(1)"/>',
    ));
    const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
    const attr = (id: string, name: string) => doc.getElementById(id)!.getAttribute(name);
    expect([attr('a', 'stroke-width'), attr('a', 'stroke-dashoffset'), attr('a', 'stroke-miterlimit')]).toEqual(['128', '-128', '32']);
    expect([attr('b', 'stroke-dasharray'), attr('c', 'stroke-dasharray'), attr('d', 'stroke-dasharray'), attr('e', 'stroke-dasharray')]).toEqual([null, null, '2 3', null]);
    expect(attr('f', 'font-family')).toBeNull();
    expect(doc.documentElement.getAttribute('width')).toBe('32');
  });

  it('writes text that would read as markup escaped, so the copy parses back to the same drawing', () => {
    const { svg } = cleanSvg(wrap('<g><text x="1">a &lt; b &amp; c &gt; &lt;script&gt;</text><title>]]&gt;&lt;/svg&gt;</title></g><rect width="2" height="2"/>'));
    const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
    expect(doc.getElementsByTagName('parsererror')).toHaveLength(0);
    expect([...doc.documentElement.querySelectorAll('*')].map((el) => el.localName)).toEqual(['g', 'text', 'title', 'rect']);
    expect(doc.querySelector('text')!.textContent).toBe('a < b & c > <script>');
    expect(doc.querySelector('title')!.textContent).toBe(']]></svg>');
  });
});

describe('readGraphicFile', () => {
  const png = (w: number, h: number) => {
    const b = new Uint8Array(33);
    b.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
    new DataView(b.buffer).setUint32(16, w);
    new DataView(b.buffer).setUint32(20, h);
    return b;
  };
  const file = (bytes: BlobPart, name: string) => new File([bytes], name);

  it('refuses a 20 MB file before reading it', async () => {
    const big = file(new Uint8Array(1), 'big.png');
    Object.defineProperty(big, 'size', { value: 20 * 1024 * 1024 });
    const read = vi.spyOn(big, 'arrayBuffer');
    await expect(readGraphicFile(big)).rejects.toMatchObject({ kind: 'tooBig' });
    expect(read).not.toHaveBeenCalled();
  });

  it.each([
    ['an empty file', file(new Uint8Array(0), 'a.png'), 'unreadable'],
    ['a GIF', file(png(2, 2), 'a.gif'), 'format'],
    ['a PNG named .jpg', file(png(2, 2), 'a.jpg'), 'unreadable'],
    ['a PNG over 16,384 pixels wide', file(png(16_385, 1), 'a.png'), 'tooBig'],
    ['an SVG that is not UTF-8', file(new Uint8Array([0x3c, 0xff, 0xfe]), 'a.svg'), 'unreadable'],
  ])('refuses %s', async (_name, f, kind) => {
    await expect(readGraphicFile(f)).rejects.toMatchObject({ kind });
  });

  it('decodes a PNG at most 512 pixels on its longer side', async () => {
    const decoder = vi.fn(async () => ({ originalWidth: 2, originalHeight: 2, image: { width: 2, height: 2, data: new Uint8ClampedArray(16) }, display: null, displayWidth: 2, displayHeight: 2 }));
    await expect(readGraphicFile(file(png(2, 2), 'a.PNG'), { decoder })).resolves.toMatchObject({ width: 2 });
    expect(decoder).toHaveBeenCalledWith(expect.any(Uint8Array), { work: 512, display: 512 });
  });

  it('answers empty for a fully transparent picture', () => {
    const clear = { width: 4, height: 4, data: new Uint8ClampedArray(64) };
    let error: unknown;
    try {
      artToChart(clear, { craft: 'crossStitch' }, { width: 16, height: 16 });
    } catch (e) {
      error = e;
    }
    expect(conversionKindOf(error)).toBe('empty');
    expect(conversionKindOf(new Error('maxColors must be'))).toBe('convert');
  });
});
