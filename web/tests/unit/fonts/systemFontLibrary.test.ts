import { describe, expect, it, vi } from 'vitest';
import { chooseFace, createSystemFontLibrary, FACE_CACHE_ENTRIES, offersItalic, type SystemFontFace } from '../../../src/fonts/systemFontLibrary';
import type { SystemFontsService } from '../../../src/services/fonts';

const face = (key: string, weight: number, style: SystemFontFace['style'] = 'normal', stretch = 5): SystemFontFace => ({ key, style, weight, stretch });
const family = (name: string, faces: SystemFontFace[]) => ({ family: name, kind: 'sans', embedding: 'installable', variable: false, faces });

function setup(list: () => Promise<unknown>, enabled = true) {
  const service: SystemFontsService = {
    list: vi.fn(list),
    bytes: vi.fn(async (key: string) => new TextEncoder().encode(key)),
  };
  const log = { warn: vi.fn() };
  const library = createSystemFontLibrary({ service, enabled: () => enabled, log });
  return { library, service, log };
}

describe('SystemFontLibrary', () => {
  it('lists once for concurrent opens, answers at once when ready, and lists again on refresh', async () => {
    const { library, service } = setup(async () => [family('Sans', [face('s', 400)]), { family: '__proto__' }, 'junk']);
    const seen: string[] = [];
    library.subscribe(() => seen.push(library.getState().status));
    const [a, b] = await Promise.all([library.open(), library.open()]);
    expect(a).toBe(b);
    expect(a.families.map((f) => f.family)).toEqual(['Sans']);
    await library.open();
    expect(service.list).toHaveBeenCalledTimes(1);
    await library.open(true);
    expect(vi.mocked(service.list).mock.calls).toEqual([[false], [true]]);
    expect(seen).toEqual(['loading', 'ready', 'loading', 'ready']);
    expect([library.family('Sans')?.family, library.family('sans'), library.family('constructor')]).toEqual(['Sans', null, null]);
  });

  it('logs a failed listing shortened to 120 characters and shows no families', async () => {
    const { library, log } = setup(async () => {
      throw new Error('x'.repeat(500));
    });
    expect(await library.open()).toEqual({ status: 'failed', families: [] });
    expect(log.warn).toHaveBeenCalledWith('fonts.system.failed', { message: 'x'.repeat(120) });
  });

  it('is off, with no families and no listing, when switched off or without the native service', async () => {
    const { library, service } = setup(async () => [family('Sans', [face('s', 400)])], false);
    expect(await library.open()).toEqual({ status: 'off', families: [] });
    expect([library.getState().status, library.family('Sans'), await library.files('Sans', false)]).toEqual(['off', null, null]);
    expect(service.list).not.toHaveBeenCalled();
    const none = createSystemFontLibrary({ service: null, enabled: () => true, log: { warn: vi.fn() } });
    expect((await none.open()).status).toBe('off');
  });

  it('gives the regular and bold files of a family, without a bold when the heaviest face is 500', async () => {
    const { library, service } = setup(async () => [
      family('Full', [face('r', 400), face('b', 700), face('i', 400, 'italic')]),
      family('Light', [face('l', 300), face('m', 500)]),
    ]);
    const text = (b: Uint8Array | null) => (b ? new TextDecoder().decode(b) : null);
    const full = await library.files('Full', false);
    expect([text(full!.regular), text(full!.bold), full!.name]).toEqual(['r', 'b', 'Full']);
    const italic = await library.files('Full', true);
    expect([text(italic!.regular), text(italic!.bold)]).toEqual(['i', null]);
    const light = await library.files('Light', false);
    expect([text(light!.regular), text(light!.bold)]).toEqual(['l', null]);
    expect(await library.files('Nobody', false)).toBeNull();
    expect(vi.mocked(service.bytes).mock.calls.map((c) => c[0])).toEqual(['r', 'b', 'i', 'l']);
  });

  it('keeps the most recently used face bytes and drops failed fetches from the cache', async () => {
    const { library, service } = setup(async () => []);
    for (let i = 0; i < FACE_CACHE_ENTRIES; i++) await library.bytes(`k${i}`);
    await library.bytes('k0');
    await library.bytes('new');
    vi.mocked(service.bytes).mockClear();
    await library.bytes('k0');
    await library.bytes('k1');
    expect(vi.mocked(service.bytes).mock.calls).toEqual([['k1']]);

    vi.mocked(service.bytes).mockRejectedValueOnce(new Error('gone'));
    await expect(library.bytes('flaky')).rejects.toThrow('gone');
    expect(new TextDecoder().decode(await library.bytes('flaky'))).toBe('flaky');
  });
});

describe('choosing an installed face', () => {
  it.each([
    ['regular among weights', [face('a', 300), face('b', 400), face('c', 700)], false, false, 'b'],
    ['bold nearest 700', [face('a', 400), face('b', 600), face('c', 800)], false, true, 'b'],
    ['tie keeps the earlier face', [face('a', 300), face('b', 500)], false, false, 'a'],
    ['stretch nearest normal', [face('a', 400, 'normal', 3), face('b', 400, 'normal', 5)], false, false, 'b'],
    ['italic before oblique', [face('o', 400, 'oblique'), face('i', 400, 'italic')], true, false, 'i'],
    ['upright only, italic wanted', [face('a', 400)], true, false, null],
    ['slanted only, upright wanted', [face('i', 400, 'italic')], false, false, 'i'],
  ])('%s', (_, faces, italic, bold, expected) => {
    expect(chooseFace(faces, italic, bold)?.key ?? null).toBe(expected);
  });

  it('offers an italic choice only with both upright and slanted faces', () => {
    expect([offersItalic(family('a', [face('r', 400), face('i', 400, 'oblique')])), offersItalic(family('b', [face('i', 400, 'italic')]))]).toEqual([true, false]);
  });
});
