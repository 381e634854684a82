import { describe, expect, it } from 'vitest';
import { SettingsStore, defaultSettings, effectiveMode, normalizeSettings } from '../../../src/settings';
import { manualClock } from '../helpers/manual-clock';
import { MemoryStorage } from '../helpers/memory-storage';

const fakeTimers = () => manualClock();

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('settings normalisation', () => {
  it.each([
    [{ appearance: { uiScale: 1.1 } }, (s: any) => s.appearance.uiScale, 1],
    [{ appearance: { uiScale: 1.75 } }, (s: any) => s.appearance.uiScale, 1.75],
    [{ dismissedHints: ['a', 'b', 'a', 3] }, (s: any) => s.dismissedHints, ['b', 'a']],
    [{ brand: { terms: 'x'.repeat(5000) } }, (s: any) => s.brand.terms.length, 4000],
    [{ readAloud: { rate: 3 } }, (s: any) => s.readAloud.rate, 2],
    [{ readAloud: { rate: 'fast' } }, (s: any) => s.readAloud.rate, 1],
    [{ brand: { watermark: { opacity: 2.6, size: 99 } } }, (s: any) => [s.brand.watermark.opacity, s.brand.watermark.size], [5, 60]],
    [{ brand: { print: { footer: true, scope: 'first' } } }, (s: any) => s.brand.print.placement, 'cover'],
    [{ brand: { print: { footer: false } } }, (s: any) => s.brand.print.placement, 'off'],
    [{ spotlightColor: { r: 300.4, g: 'x', b: -2 } }, (s: any) => s.spotlightColor, { r: 255, g: 0, b: 0 }],
    [{ spotlightColor: { r: 1, g: 2 } }, (s: any) => s.spotlightColor, null],
    [{ lastCraft: 'macrame' }, (s: any) => s.lastCraft, 'graphghan'],
    [{ selectionMenu: ['copy', 'paste', 'erase', 'color'] }, (s: any) => s.selectionMenu[4], 'closeLines'],
    [{ selectionMenu: ['zoom', 'zoom', 'bogus', 7, 'crop'] }, (s: any) => s.selectionMenu, ['zoom', 'crop']],
    [{ printExportSections: { cover: false, notes: false, materials: true, chart: true, instructions: false, terms: false } },
      (s: any) => s.printExportSections.cover, true],
    [{ printExportSections: { cover: 1 } }, (s: any) => s.printExportSections, null],
    [{ printExportEssentials: false }, (s: any) => 'printExportEssentials' in s, false],
    [{ palette: { recent: [...Array(30).keys()].map(String), usage: { a: { count: 1, last: 2 }, b: { count: 'x' } } } },
      (s: any) => [s.palette.recent.length, Object.keys(s.palette.usage)], [20, ['a']]],
    [{ tiles: { t: { stitch: 'sc', yarnWeight: 9, usedAt: -1, extra: 1 } } }, (s: any) => s.tiles.t, { stitch: 'sc' }],
    [{ instructionFormat: { preset: 'letters' } }, (s: any) => s.instructionFormat, { preset: 'letters' }],
    [{ instructionFormat: { preset: 'braced', showNotes: false } }, (s: any) => [s.instructionFormat.runStyle, s.instructionFormat.showNotes], ['braced', false]],
    [{ appearance: { customThemes: [
      { schemaVersion: 1, id: 'mine', name: 'Mine', mode: 'light', tokens: { bg: '#FFFFFF', panel: '#FFFFFF', accent: '#B23A26' } },
      { schemaVersion: 1, id: 'mine', name: 'Again', mode: 'light', tokens: { bg: '#FFFFFF', panel: '#FFFFFF', accent: '#B23A26' } },
      { schemaVersion: 2 },
    ] } }, (s: any) => s.appearance.customThemes.map((t: any) => t.id), ['mine', 'mine-2']],
  ])('%j', (raw, pick, expected) => {
    expect(pick(normalizeSettings(raw, 'en-US'))).toEqual(expected);
  });

  it('keeps only the last 500 notes hints', () => {
    const hints = [...Array(600).keys()].map((i) => `notes:${i}`);
    const s = normalizeSettings({ dismissedHints: ['plain', ...hints] }, 'en-US');
    expect(s.dismissedHints).toHaveLength(501);
    expect(s.dismissedHints[0]).toBe('plain');
    expect(s.dismissedHints[1]).toBe('notes:100');
  });

  it.each([
    ['en-GB', 'metric', 'UK'],
    ['en-US', 'imperial', 'US'],
    ['en', 'imperial', 'US'],
    ['my-MM', 'imperial', 'US'],
    ['de-DE', 'metric', 'US'],
    // No region given: the likely one ("de" → Germany, "en" above → the United States).
    ['de', 'metric', 'US'],
    ['en-Latn-AU', 'metric', 'UK'],
    // The unknown region is replaced by the language's likely one, as for no region.
    ['en-ZZ', 'imperial', 'US'],
    ['en-999', 'imperial', 'US'],
    ['my-ZZ', 'imperial', 'US'],
    ['not a locale!', 'imperial', 'US'],
  ])('locale %s gives %s units and %s terms', (locale, units, terms) => {
    expect(defaultSettings(locale).editor).toMatchObject({ units, terms });
  });

  it('mode follows the craft until the user chooses', () => {
    const s = defaultSettings('en-US');
    expect(effectiveMode(s, 'crossStitch')).toBe('advanced');
    expect(effectiveMode(s, 'c2c')).toBe('simple');
    expect(effectiveMode(s, null)).toBe('simple');
    expect(effectiveMode({ ...s, mode: { value: 'simple', touched: true } }, 'crossStitch')).toBe('simple');
  });
});

describe('settings store', () => {
  it('debounces: two updates 100 ms apart give one write 400 ms after the second', async () => {
    const storage = new MemoryStorage();
    const timers = fakeTimers();
    const store = await SettingsStore.load(storage, 'en-US', { timers });
    store.update((s) => ({ ...s, showHints: false }));
    timers.advance(100);
    store.update((s) => ({ ...s, pickReturn: false }));
    timers.advance(399);
    await settle();
    expect(storage.writes).toHaveLength(0);
    timers.advance(1);
    await store.flush();
    expect(storage.writes).toHaveLength(1);
    const saved = JSON.parse(storage.writes[0].text);
    expect(saved).toMatchObject({ showHints: false, pickReturn: false, version: 1 });
    expect(storage.writes[0].text).toContain('\n  "version": 1');
  });

  it('an unchanged update does nothing; flush writes a waiting change at once', async () => {
    const storage = new MemoryStorage();
    const timers = fakeTimers();
    const store = await SettingsStore.load(storage, 'en-US', { timers });
    let calls = 0;
    store.subscribe(() => calls++);
    store.update((s) => s);
    expect(calls).toBe(0);
    store.update((s) => ({ ...s, toolbarStyle: 'compact' }));
    await store.flush();
    expect(JSON.parse(storage.files.get('config:settings.json')!).toolbarStyle).toBe('compact');
  });

  it.each([['{ not json'], ['[1,2]']])('copies a damaged file aside before anything overwrites it: %s', async (damaged) => {
    const storage = new MemoryStorage();
    storage.files.set('config:settings.json', damaged);
    const store = await SettingsStore.load(storage, 'en-GB', { timers: fakeTimers() });
    expect(store.get().editor.units).toBe('metric');
    const aside = [...storage.raw.keys()].find((k) => k.startsWith('config:settings.unreadable-') && k.endsWith('.json'));
    expect(aside).toBeDefined();
    expect(new TextDecoder().decode(storage.raw.get(aside!))).toBe(damaged);
    store.update((s) => ({ ...s, showHints: false }));
    await store.flush();
    expect(new TextDecoder().decode(storage.raw.get(aside!))).toBe(damaged);
  });

  it('a failed write is logged and makes flush reject; the next good write clears it', async () => {
    const storage = new MemoryStorage();
    const errors: string[] = [];
    const log = { warn: () => undefined, error: (e: string) => void errors.push(e) };
    const store = await SettingsStore.load(storage, 'en-US', { timers: fakeTimers(), log });
    storage.failWrites = true;
    store.update((s) => ({ ...s, showHints: false }));
    await expect(store.flush()).rejects.toThrow(/settings.json could not be written/);
    expect(errors).toContain('settings.writeFailed');
    storage.failWrites = false;
    store.update((s) => ({ ...s, showHints: true }));
    await expect(store.flush()).resolves.toBeUndefined();
  });

  it('a damaged file whose copy aside fails is never written over; the session runs on defaults and says so', async () => {
    const storage = new MemoryStorage();
    const original = Uint8Array.of(0x7b, 0xff, 0xfe, 0x7d); // "{", invalid UTF-8, "}"
    storage.raw.set('config:settings.json', original);
    storage.failWritesTo = /unreadable/;
    const errors: string[] = [];
    const log = { warn: () => undefined, error: (e: string) => void errors.push(e) };
    const store = await SettingsStore.load(storage, 'en-US', { timers: fakeTimers(), log });
    expect(errors).toContain('settings.copyAsideFailed');
    expect(store.get().showHints).toBe(true);
    store.update((s) => ({ ...s, showHints: false }));
    await expect(store.flush()).rejects.toThrow(/kept as it is/);
    expect(storage.raw.get('config:settings.json')).toEqual(original);
    expect(storage.writes).toHaveLength(0);
  });

  it('a file that cannot be read is left alone; nothing is written over it', async () => {
    const storage = new MemoryStorage();
    storage.files.set('config:settings.json', '{"showHints": false}');
    storage.failReads = true;
    const store = await SettingsStore.load(storage, 'en-US', { timers: fakeTimers() });
    storage.failReads = false;
    store.update((s) => ({ ...s, toolbarStyle: 'compact' }));
    await expect(store.flush()).rejects.toThrow();
    expect(storage.files.get('config:settings.json')).toBe('{"showHints": false}');
  });

  it('invalid UTF-8 is copied aside byte for byte, not decoded and encoded again', async () => {
    const storage = new MemoryStorage();
    const original = new TextEncoder().encode('{"showHints": false, "x": "');
    const bytes = Uint8Array.from([...original, 0xc3, 0x28, 0x22, 0x7d]);
    storage.raw.set('config:settings.json', bytes);
    await SettingsStore.load(storage, 'en-US', { timers: fakeTimers() });
    const aside = [...storage.raw.keys()].find((k) => k.includes('.unreadable-'))!;
    expect(storage.raw.get(aside)).toEqual(bytes);
  });

  it('a record that cannot be written as JSON makes flush fail and is logged', async () => {
    const storage = new MemoryStorage();
    const errors: string[] = [];
    const log = { warn: () => undefined, error: (e: string) => void errors.push(e) };
    const store = await SettingsStore.load(storage, 'en-US', { timers: fakeTimers(), log });
    store.update((s) => ({ ...s, lastSeenVersion: 10n as unknown as string }));
    await expect(store.flush()).rejects.toThrow(/could not be written/);
    expect(errors).toContain('settings.writeFailed');
  });

  it('a listener that throws does not keep the change off the disk, nor the other listeners from hearing it', async () => {
    const storage = new MemoryStorage();
    const errors: string[] = [];
    const log = { warn: () => undefined, error: (e: string) => void errors.push(e) };
    const store = await SettingsStore.load(storage, 'en-US', { timers: fakeTimers(), log });
    const heard: string[] = [];
    store.subscribe(() => {
      throw new Error('view failed');
    });
    store.subscribe(() => heard.push('second'));
    const thrown: unknown[] = [];
    const onError = (e: unknown) => thrown.push(e);
    process.on('uncaughtException', onError);
    store.update((s) => ({ ...s, showHints: false }));
    await store.flush();
    await settle();
    process.off('uncaughtException', onError);
    expect(heard).toEqual(['second']);
    expect(errors).toContain('settings.listenerFailed');
    expect(JSON.parse(storage.files.get('config:settings.json')!).showHints).toBe(false);
  });
});

describe('hostile settings files', () => {
  const deep = (n: number) => '{"preset":'.repeat(n) + '1' + '}'.repeat(n);
  const theme = (i: number) => ({ schemaVersion: 1, id: 'same', name: `T${i}`, mode: 'light', tokens: { bg: '#FFFFFF', panel: '#FFFFFF', accent: '#B23A26' } });
  it.each([
    ['a light theme id of __proto__', '{"appearance": {"lightTheme": "__proto__", "darkTheme": "constructor"}}', false],
    ['a theme id of toString', '{"appearance": {"follow": "light", "lightTheme": "toString"}}', false],
    ['tiles and usage keyed __proto__ and constructor', '{"tiles": {"__proto__": {"stitch": "sc"}, "constructor": {}}, "palette": {"usage": {"__proto__": {"count": 1, "last": 2}}}}', false],
    ['a preset nested 50,000 deep', `{"instructionFormat": ${deep(50_000)}}`, true],
    ['an array nested 50,000 deep', `{"tiles": ${'['.repeat(50_000)}${']'.repeat(50_000)}}`, true],
    ['20,000 custom themes with one id', JSON.stringify({ appearance: { customThemes: Array.from({ length: 20_000 }, (_, i) => theme(i)) } }), false],
  ])('%s: loads in bounded time and keeps the original', async (_name, text, damaged) => {
    const storage = new MemoryStorage();
    storage.files.set('config:settings.json', text);
    const store = await SettingsStore.load(storage, 'en-US', { timers: fakeTimers() });
    const s = store.get();
    expect(s.version).toBe(1);
    expect(typeof s.appearance.lightTheme).toBe('string');
    expect(Object.getPrototypeOf(s.tiles)).toBeNull();
    const aside = [...storage.raw.keys()].find((k) => k.includes('.unreadable-'));
    if (damaged) expect(new TextDecoder().decode(storage.raw.get(aside!))).toBe(text);
    else expect(aside).toBeUndefined();
    // Whatever was read can be written back.
    store.update((r) => ({ ...r, showHints: !r.showHints }));
    await store.flush();
  });

  it('20,000 themes with one id keep distinct ids', () => {
    const s = normalizeSettings({ appearance: { customThemes: Array.from({ length: 20_000 }, (_, i) => theme(i)) } }, 'en-US');
    const ids = s.appearance.customThemes.map((t) => t.id);
    expect(new Set(ids).size).toBe(20_000);
    expect(ids.slice(0, 3)).toEqual(['same', 'same-2', 'same-3']);
  });
});
