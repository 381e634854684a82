// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { gridMove } from '../../../src/editor/clip-art/grid-keys';
import { MyPacks, offeredSizes, previewSide, type PacksSource } from '../../../src/editor/clip-art/MyPacks';
import { pieceOf } from '../../../src/editor/tools/floats';
import { GraphicsLibrary, packRef, parseGraphicPack, type GraphicPack } from '../../../src/store';
import { validPack } from '../store/pack-fixtures';
import { rig, t } from './harness';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const flush = () => act(async () => { await new Promise((r) => setTimeout(r, 10)); });
let cleanup: (() => void)[] = [];
afterEach(() => {
  cleanup.forEach((c) => c());
  cleanup = [];
});

function source(downloaded: boolean): PacksSource & { opened: number } {
  const read = parseGraphicPack(JSON.stringify(validPack()));
  if (!read.ok) throw new Error('fixture');
  const pack: GraphicPack = read.pack;
  const library = new GraphicsLibrary(
    { packs: () => (downloaded ? [{ id: 'spring-pack', listing: null, currentVersion: 1, downloadable: [1] }] : []), subscribe: () => () => undefined },
    { downloaded: async () => (downloaded ? [packRef('spring-pack', 1)] : []), readGraphicPack: async () => pack, download: async () => undefined },
  );
  const s = { library, storeEnabled: true, opened: 0, openStore: () => void s.opened++ };
  return s;
}

function show(packs: PacksSource) {
  const r = rig({ props: { clipArt: { packs } } });
  r.ctl.store.set({ clipArtOpen: true });
  const host = document.createElement('div');
  document.body.appendChild(host);
  const root = createRoot(host);
  act(() => root.render(<MyPacks ctl={r.ctl} t={t} packs={packs} />));
  cleanup.push(() => act(() => root.unmount()), () => host.remove());
  return { r, host };
}

const button = (host: HTMLElement, text: string) => [...host.querySelectorAll('button')].find((b) => b.textContent === text)!;

describe('My packs', () => {
  it('inserts a logo with typed words as a floating piece named by the graphic', async () => {
    const { r, host } = show(source(true));
    expect(host.textContent).toContain('Looking for your packs…');
    await flush();
    expect(host.textContent).toContain('Pick a graphic to see it on your chart.');
    act(() => host.querySelector<HTMLElement>('[data-graphic="badge"]')!.click());
    const input = host.querySelector<HTMLInputElement>('input[data-slot="words"]')!;
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, 'HI THERE FRIENDS');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    // Cut to 12 letters as typed; too long for the 8 × 5 slot, so Insert waits.
    expect(input.value).toBe('HI THERE FRIEN');
    expect(host.textContent).toMatch(/Too long for this size: \d+ letters fit\./);
    expect(button(host, 'Insert').disabled).toBe(true);
    // The 5-row lettering fits the slot's 5 rows.
    const letters = host.querySelector('select')!;
    act(() => {
      letters.value = 'ql.tiny-sans';
      letters.dispatchEvent(new Event('change', { bubbles: true }));
    });
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, 'I');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(button(host, 'Insert').disabled).toBe(false);
    act(() => button(host, 'Insert').click());
    expect(pieceOf(r.ctl)).not.toBeNull();
    expect(r.ctl.store.get().clipArtOpen).toBe(false);
  });

  it('offers "Get more packs" with no packs, which closes the dialog and opens the store', async () => {
    const packs = source(false);
    const { r, host } = show(packs);
    await flush();
    expect(host.textContent).toContain('You don’t have any graphics packs yet.');
    act(() => button(host, 'Get more packs').click());
    expect([packs.opened, r.ctl.store.get().clipArtOpen]).toEqual([1, false]);
  });

  it('sizes the preview and offers a logo only its sizes with slots', () => {
    expect([previewSide(300, false), previewSide(1000, false), previewSide(1000, true), previewSide(500, true)]).toEqual([120, 200, 260, 150]);
    const read = parseGraphicPack(JSON.stringify(validPack()));
    if (!read.ok) throw new Error('fixture');
    expect(read.pack.graphics.map(offeredSizes)).toEqual([[0, 1], [0]]);
  });

  it('moves through the graphics with the arrow keys, one of them in the tab order, and Back returns to it', async () => {
    const { host } = show(source(true));
    await flush();
    const options = () => [...host.querySelectorAll<HTMLElement>('[role="option"]')];
    const key = (k: string) => act(() => { document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true })); });
    expect(options().map((o) => o.tabIndex)).toEqual([0, -1]);
    act(() => options()[0]!.focus());
    key('ArrowRight');
    expect(document.activeElement).toBe(options()[1]);
    expect(options().map((o) => o.tabIndex)).toEqual([-1, 0]);
    key('Home');
    expect(document.activeElement).toBe(options()[0]);
    key('End');
    key('Enter');
    const opened = host.querySelector('.ql-clipart__detail')!.getAttribute('data-graphic');
    act(() => button(host, 'Back').click());
    expect(document.activeElement?.getAttribute('data-graphic')).toBe(opened);
  });
});

describe('grid keys', () => {
  it.each([
    // key, at, count, columns → index
    ['ArrowRight', 0, 5, 3, 1], ['ArrowRight', 4, 5, 3, 4], ['ArrowLeft', 0, 5, 3, 0],
    ['ArrowDown', 1, 5, 3, 4], ['ArrowDown', 2, 5, 3, 4], ['ArrowUp', 4, 5, 3, 1], ['ArrowUp', 1, 5, 3, 0],
    ['Home', 3, 5, 3, 0], ['End', 0, 5, 3, 4], ['Tab', 0, 5, 3, null], ['constructor', 0, 5, 3, null], ['ArrowRight', 0, 0, 3, null],
  ] as const)('%s from %i of %i in %i columns → %s', (key, at, count, columns, to) => {
    expect(gridMove(key, at, count, columns)).toBe(to);
  });
});
