import { describe, expect, it } from 'vitest';
import { chartPaletteEntries, documentCommands, pictureCellSize, pictureShowsGrid } from '../../../src/documents';
import { blank, harness, paint, put } from './harness';
import { createLookup, shellStrings } from '../../../src/strings';

describe('the file commands', () => {
  it.each([
    [10, 10, 1, 24, true],
    [100, 100, 1, 24, true],
    [700, 700, 1, 4096 / 700, false],
    [200, 100, 1, 20.48, true],
    [5000, 10, 1, 1, false],
    [2000, 10, 1.5, 4096 / 3000, false],
  ])('draws a %i × %i chart (aspect %f) at %f pixels a square (grid %s)', (cols, rows, aspect, px, grid) => {
    expect(pictureCellSize(cols, rows, aspect)).toBeCloseTo(px, 9);
    expect(pictureShowsGrid(pictureCellSize(cols, rows, aspect))).toBe(grid);
  });

  it('run on the active chart and say why they cannot', async () => {
    const h = harness();
    const t = createLookup(shellStrings);
    const commands = new Map(
      documentCommands(h.manager, { files: h.services.files, t, log: { info() {}, warn() {}, error() {} }, toast: () => {} }).map((c) => [c.id, c]),
    );
    expect(commands.get('file.save')!.disabledReasonKey()).toBe('shell.disabled.noChart');
    expect(commands.get('file.reopenTab')!.disabledReasonKey()).toBe('shell.disabled.noClosedTab');
    expect(commands.get('app.nextTab')!.isEnabled()).toBe(false);
    const a = await blank(h, 'A');
    await blank(h, 'B');
    expect(commands.get('file.showInFolder')!.disabledReasonKey()).toBe('shell.disabled.saveFirst');
    commands.get('app.nextTab')!.run();
    expect(h.manager.getSnapshot().activeId).toBe(a);
    paint(h, a);
    h.services.control.dialogAnswers.push('/charts/a');
    expect(await commands.get('file.save')!.run()).toBe(true);
    expect(h.services.control.disk.has('/charts/a.quillora')).toBe(true);
    expect(await commands.get('file.closeTab')!.run()).toBe(true);
    expect(commands.get('file.reopenTab')!.isEnabled()).toBe(true);
  });
});

describe('the palette entries of charts', () => {
  it('offers open tabs and the recent charts that are not open', async () => {
    const h = harness();
    put(h, '/charts/rose.quillora');
    const rose = (await h.manager.openPath('/charts/rose.quillora'))!;
    for (let i = 0; i < 14; i++) h.recents.touch({ path: `/old/c${i}.quillora`, name: `c${i}`, craft: 'c2c', cols: 1, rows: 1 });
    const t = createLookup(shellStrings);
    const entries = chartPaletteEntries(h.manager, h.recents, t);
    expect(entries[0]).toMatchObject({ id: `tab:${rose}`, label: 'rose', caption: 'Open charts' });
    expect(entries.slice(1).map((e) => e.id)).toEqual(
      Array.from({ length: 12 }, (_, i) => `recent:/old/c${13 - i}.quillora`),
    );
    // That file is gone: the open says so in a start tab.
    await entries[1]!.run();
    expect(h.manager.getSnapshot().tabs[1]!.notice).toMatchObject({ kind: 'openFailed', reason: 'missing', name: 'c13' });
  });
});
