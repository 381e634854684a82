import { describe, expect, it } from 'vitest';
import { addLayer, layerStackOf, type ChartBlock } from '../../../src/core';
import type { HostContextMenu } from '../../../src/editor/host';
import { dropFiles, paste, pastedPictureName } from '../../../src/editor/picture-paste';
import { pieceOf } from '../../../src/editor/tools/floats';
import { rig } from './harness';

/** A PNG header of the given size (enough for the intake checks; nothing decodes it). */
function png(name: string, w = 4, h = 3): File {
  const b = new Uint8Array(33);
  b.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  new DataView(b.buffer).setUint32(16, w);
  new DataView(b.buffer).setUint32(20, h);
  return new File([b], name, { type: 'image/png' });
}
const text = new File(['just words'], 'notes.txt', { type: 'text/plain' });
const block: ChartBlock = { cols: 1, rows: 1, cells: Uint16Array.of(1), palette: [{ key: 1, name: 'c1', abbrev: '', rgb: { r: 1, g: 2, b: 3 }, symbolId: '', order: 0 }] };

/** An editor whose host shows menus (kept here) and, when asked, has a system-picture service. */
function host(options: { clipboardPicture?: () => Promise<File | null>; newChart?: boolean; readOnly?: boolean } = {}) {
  const menus: HostContextMenu[] = [];
  const opened: string[] = [];
  const r = rig({
    props: {
      showContextMenu: (m) => menus.push(m),
      ...(options.readOnly ? { readOnly: true } : {}),
      systemPicture: {
        ...(options.clipboardPicture ? { readPicture: options.clipboardPicture } : {}),
        ...(options.newChart ? { openAsNewChart: (f: File) => opened.push(f.name) } : {}),
      },
    },
  });
  const labels = () => (menus.at(-1)?.entries ?? []).map((e) => (e.kind === 'action' ? `${e.label}${e.disabled ? ' (off)' : ''}` : e.kind));
  return { r, menus, opened, labels };
}

describe('the picture offer', () => {
  it('a drop offers the first readable picture at the drop point, without the copied area', async () => {
    const h = host({ newChart: true });
    h.r.ctl.clipboard.set(block);
    expect(await dropFiles(h.r.ctl, [text, png('cat.png')], { x: 25, y: 35 })).toBe(true);
    expect(h.menus.at(-1)).toMatchObject({ label: 'Paste a picture', x: 25, y: 35 });
    expect(h.labels()).toEqual(['Make a new chart from this picture', 'Paste into this chart', 'Add it here as a tracing photo']);
    const open = h.menus.at(-1)!.entries[0]!;
    if (open.kind === 'action') open.onSelect();
    expect(h.opened).toEqual(['cat.png']);
    // Nothing readable: no menu.
    expect(await dropFiles(h.r.ctl, [text, new File([new Uint8Array(40)], 'fake.png')], { x: 0, y: 0 })).toBe(false);
    expect(h.menus).toHaveLength(1);
  });

  it('paste looks at the clipboard picture first: the copied area comes first unless the clipboard holds its note', async () => {
    const h = host({ clipboardPicture: async () => png('shot.png') });
    h.r.ctl.clipboard.set(block);
    await paste(h.r.ctl);
    expect(h.labels()).toEqual(['Paste the area I copied', 'separator', 'Paste into this chart', 'Add it here as a tracing photo']);
    h.r.ctl.clipboard.noted = true;
    await paste(h.r.ctl);
    expect(h.labels()).toEqual(['Paste into this chart', 'Add it here as a tracing photo']);
  });

  it('paste with no picture pastes the area; a newer paste discards the older one’s answer', async () => {
    let answer: (f: File | null) => void = () => {};
    const pending: Promise<File | null>[] = [new Promise((resolve) => { answer = resolve; }), Promise.resolve(null)];
    const h = host({ clipboardPicture: () => pending.shift()! });
    h.r.ctl.clipboard.set(block);
    const older = paste(h.r.ctl);
    await paste(h.r.ctl, { col: 2, row: 2 });
    expect(pieceOf(h.r.ctl)?.position).toEqual({ col: 2, row: 2 });
    answer(png('late.png'));
    expect(await older).toBe(false);
    expect(h.menus).toEqual([]);
  });

  it('a held chart refuses paste; the editing entries are disabled while editing is refused', async () => {
    const h = host({ readOnly: true, newChart: true, clipboardPicture: async () => png('shot.png') });
    expect(await paste(h.r.ctl)).toBe(false);
    expect(h.menus).toEqual([]);
    await dropFiles(h.r.ctl, [png('cat.png')], { x: 5, y: 5 });
    expect(h.labels()).toEqual(['Make a new chart from this picture', 'Paste into this chart (off)', 'Add it here as a tracing photo (off)']);
  });

  it('without a host menu the editor shows its own', async () => {
    const r = rig();
    await dropFiles(r.ctl, [png('cat.png')], { x: 5, y: 5 });
    expect(r.ctl.store.get().contextMenu).toMatchObject({ label: 'Paste a picture', items: [{ label: 'Paste into this chart' }, { label: 'Add it here as a tracing photo' }] });
  });
});

describe('pasted picture names', () => {
  it('count on from the highest number of 1 to 6 digits', () => {
    const r = rig();
    expect(pastedPictureName(r.ctl)).toBe('Pasted picture 1');
    for (const name of ['Pasted picture 1', 'Pasted picture 7', 'Pasted picture 1234567', 'Pasted picture x9']) r.doc.execute(addLayer({ name }));
    expect(layerStackOf(r.doc.pattern)!.layers).toHaveLength(5);
    expect(pastedPictureName(r.ctl)).toBe('Pasted picture 8');
  });
});
