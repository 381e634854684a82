import { describe, expect, it } from 'vitest';
import { OverlaysStore } from '../../../src/overlays';

describe('overlays store', () => {
  it('replaces a dialog of the same kind and keeps the others in order', () => {
    const store = new OverlaysStore();
    store.showContextMenu({ x: 1, y: 2, entries: [] });
    store.setPalette(true);
    store.openDialog({ kind: 'a' });
    store.openDialog({ kind: 'b' });
    store.openDialog({ kind: 'c' });
    store.openDialog({ kind: 'b', n: 2 });
    expect(store.get().dialogs).toEqual([{ kind: 'a' }, { kind: 'c' }, { kind: 'b', n: 2 }]);
    expect(store.get().contextMenu).toBeNull();
    expect(store.get().palette).toBe(false);
    store.closeDialog('c');
    expect(store.get().dialogs.map((d) => d.kind)).toEqual(['a', 'b']);
  });

  it('numbers requests from one counter and consumes canvas focus only by its number', () => {
    const store = new OverlaysStore();
    store.showContextMenu({ x: 0, y: 0, entries: [] });
    expect(store.get().contextMenu?.id).toBe(1);
    store.setPalette(true);
    store.focusChart('t1');
    const seq = store.get().canvasFocus!.seq;
    expect(seq).toBe(2);
    expect(store.get().palette).toBe(false);
    expect(store.get().contextMenu).toBeNull();
    store.focusChart('t1');
    store.consumeCanvasFocus(seq);
    expect(store.get().canvasFocus?.seq).toBe(3);
    store.consumeCanvasFocus(3);
    expect(store.get().canvasFocus).toBeNull();
    store.setStartIntent('photo');
    expect(store.get().startIntent).toEqual({ projectId: 'photo', seq: 4 });
  });

  it('keeps at most four toasts, dropping the oldest', () => {
    const store = new OverlaysStore();
    const ids = [1, 2, 3, 4, 5].map((n) => store.showToast({ message: `m${n}` }));
    expect(store.get().toasts.map((t) => t.message)).toEqual(['m2', 'm3', 'm4', 'm5']);
    store.dismissToast(ids[1]);
    expect(store.get().toasts.map((t) => t.message)).toEqual(['m3', 'm4', 'm5']);
  });

  it('settles each question once; closing without a choice answers cancel', async () => {
    const store = new OverlaysStore();
    const saving = store.confirmSaveChanges([{ id: '1', name: 'Owl', isNew: false }]);
    const dialog = store.get().dialogs[0];
    expect(dialog.kind).toBe('saveChanges');
    (dialog.resolve as (a: string) => void)('save');
    store.closeDialog('saveChanges');
    expect(await saving).toBe('save');

    const closing = store.confirmCloseUnsaved('Owl');
    store.closeDialog('closeUnsaved');
    expect(await closing).toBe('cancel');

    const first = store.askChartOrPicture('a.jpg');
    const second = store.askChartOrPicture('b.jpg');
    expect(await first).toBe('cancel');
    expect(store.get().dialogs).toHaveLength(1);
    store.closeDialog('chartPhotoQuestion');
    expect(await second).toBe('cancel');
  });
});
