import { readFileSync } from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import { createBundledFontSource } from '../../../src/fonts/bundledFontSource';
import { createLetteringFonts, type LetteringFontSources } from '../../../src/fonts/letteringFonts';
import { buildShippedFonts, SHIPPED_FONT_CATALOGUE, SHIPPED_FONT_PRESENTATION } from '../../../src/fonts/shippedFonts';

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`../../fixtures/fonts/${name}`, import.meta.url)));
const dejavu = fixture('dejavu-sans.ttf');
const pixel = fixture('pixel-7.ttf');
const shipped = buildShippedFonts(SHIPPED_FONT_CATALOGUE, SHIPPED_FONT_PRESENTATION);

function setup(overrides: Partial<LetteringFontSources> = {}) {
  const sources: LetteringFontSources = {
    bundled: vi.fn(async () => ({ regular: pixel, bold: null })),
    downloaded: vi.fn(async () => null),
    system: vi.fn(async () => null),
    user: vi.fn(async () => null),
    ...overrides,
  };
  const onChange = vi.fn();
  return { fonts: createLetteringFonts({ shipped, sources, onChange }), sources, onChange };
}

describe('letteringFonts', () => {
  it('loads a shipped font once per key with the catalogue values, then serves it from the cache', async () => {
    const { fonts, sources, onChange } = setup();
    expect(fonts.get('google:tiny5')).toBeNull();
    expect(fonts.status('google:tiny5')).toBe('loading');
    const [a, b] = await Promise.all([fonts.load('google:tiny5'), fonts.load('google:tiny5')]);
    expect(a).toBe(b);
    expect(sources.bundled).toHaveBeenCalledTimes(1);
    expect(sources.bundled).toHaveBeenCalledWith(shipped.get('google:tiny5'));
    expect(a).toMatchObject({ id: 'google:tiny5', family: 'Tiny5', capHeight: 640, grid: { unitsPerCell: 128, capCells: 5 } });
    expect([fonts.status('google:tiny5'), fonts.get('google:tiny5')]).toEqual(['ready', a]);
    expect(onChange).toHaveBeenCalledWith('google:tiny5');
  });

  it('marks missing and failed faces, does not retry them on get, and loads again after forget', async () => {
    let user: Uint8Array | null = null;
    const { fonts, sources, onChange } = setup({
      user: vi.fn(async () => (user ? { bytes: user, name: 'Mine' } : null)),
      downloaded: vi.fn(async () => ({ regular: new Uint8Array([1, 2, 3]), bold: null, italic: null, boldItalic: null, name: 'Broken' })),
    });
    const id = 'user:' + 'a'.repeat(32);
    expect(await fonts.load(id)).toBeNull();
    expect(await fonts.load('google:broken')).toBeNull();
    expect([fonts.status(id), fonts.status('google:broken')]).toEqual(['missing', 'failed']);
    expect([fonts.get(id), fonts.get('google:broken')]).toEqual([null, null]);
    expect(sources.user).toHaveBeenCalledTimes(1);
    expect(onChange).toHaveBeenCalledTimes(2);

    user = dejavu;
    fonts.forget(id);
    expect(fonts.get(id)).toBeNull();
    await vi.waitFor(() => expect(fonts.status(id)).toBe('ready'));
    expect(fonts.get(id)!.family).toBe('Mine');
  });

  it.each([['system:'], ['google:open-sans'], ['block7']])('gives nothing for %s, which is not an outline font id', async (id) => {
    const { fonts, sources } = setup();
    expect(await fonts.load(id)).toBeNull();
    expect(fonts.status(id)).toBe('missing');
    expect(sources.system).not.toHaveBeenCalled();
  });

  it('falls back to the upright faces of an installed family without italics, cached under the italic key', async () => {
    const system = vi.fn(async (_family: string, italic: boolean) => (italic ? null : { regular: dejavu, bold: null, name: 'DejaVu Sans' }));
    const { fonts } = setup({ system });
    const face = await fonts.load('system:DejaVu Sans', true);
    expect(system.mock.calls).toEqual([['DejaVu Sans', true], ['DejaVu Sans', false]]);
    expect(face!.family).toBe('DejaVu Sans');
    expect([fonts.status('system:DejaVu Sans', true), fonts.status('system:DejaVu Sans')]).toEqual(['ready', 'loading']);
  });

  it('opens a downloaded italic with its bold italic, and the upright face otherwise', async () => {
    const { fonts } = setup({
      downloaded: vi.fn(async () => ({ regular: pixel, bold: null, italic: dejavu, boldItalic: dejavu, name: 'Lora' })),
    });
    const italic = await fonts.load('google:lora', true);
    const upright = await fonts.load('google:lora');
    expect([italic!.capHeight, italic!.hasRealBold, upright!.capHeight, upright!.hasRealBold]).toEqual([1493, true, 700, false]);
  });

  it('drops a load that a forget overtook, so old files never land in the cache', async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const { fonts } = setup({ user: vi.fn(async () => (await gate, { bytes: dejavu, name: 'Old' })) });
    const id = 'user:' + 'b'.repeat(32);
    const stale = fonts.load(id);
    fonts.forget(id);
    release();
    expect(await stale).not.toBeNull();
    expect(fonts.status(id)).toBe('loading');
  });
});

describe('the shipped font source', () => {
  const answer = (status: number, bytes: Uint8Array = pixel) => ({ ok: status === 200, status, arrayBuffer: async () => bytes.slice().buffer });

  it('fetches the regular and bold files from the page origin, and has nothing for a font without a file', async () => {
    const fetchFile = vi.fn(async (_url: string) => answer(200));
    const bundled = createBundledFontSource(fetchFile);
    const silkscreen = await bundled(shipped.get('google:silkscreen')!);
    expect(fetchFile.mock.calls.map((c) => c[0])).toEqual(['fonts/silkscreen/Silkscreen-Regular.ttf', 'fonts/silkscreen/Silkscreen-Bold.ttf']);
    expect([silkscreen!.regular.length, silkscreen!.bold!.length]).toEqual([pixel.length, pixel.length]);
    expect(await bundled(shipped.get('google:jacquardabastarda9')!)).toBeNull();
  });

  it('fails the load with the HTTP status, so the loader marks the font failed', async () => {
    const { fonts } = setup({ bundled: createBundledFontSource(async () => answer(404)) });
    await expect(createBundledFontSource(async () => answer(404))(shipped.get('google:anton')!)).rejects.toThrow('font google:anton: HTTP 404');
    expect(await fonts.load('google:anton')).toBeNull();
    expect(fonts.status('google:anton')).toBe('failed');
    expect(await fonts.load('google:jacquardabastarda9')).toBeNull();
  });
});
