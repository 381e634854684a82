// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { MAX_PICTURE_BYTES, PictureIntake, pictureExtension, readClipboardPicture } from '../../../src/overlays';
import { shellStrings } from '../../../src/strings/en';
import { createLookup } from '../../../src/strings/lookup';

function intake(options: { dialog?: boolean; chart?: boolean } = {}) {
  const toasts: string[] = [];
  const logs: [string, unknown][] = [];
  const started = vi.fn();
  const t = (key: string) => key;
  const pictures = new PictureIntake({
    t, toast: (m) => toasts.push(m), log: (e, f) => logs.push([e, f]),
    isDialogOpen: () => !!options.dialog, hasActiveChart: () => !!options.chart, startFromPhoto: started,
  });
  return { pictures, toasts, logs, started };
}

function pasteEvent(files: File[], target: EventTarget = document.body): ClipboardEvent {
  const event = new Event('paste', { cancelable: true }) as ClipboardEvent;
  Object.defineProperty(event, 'clipboardData', { value: { files } });
  Object.defineProperty(event, 'target', { value: target });
  return event;
}

const png = (bytes = 3) => new File([new Uint8Array(bytes)], 'x.png', { type: 'image/png' });

describe('picture intake', () => {
  it('names pictures by type', () => {
    expect(['image/jpeg', 'image/pjpeg', 'image/x-ms-bmp', 'image/x-png', 'image/webp', 'application/x-thing'].map(pictureExtension)).toEqual([
      'jpg', 'jpg', 'bmp', 'png', 'webp', 'png',
    ]);
  });

  it('routes a paste to the newest claimant of the layer in front', () => {
    const { pictures, toasts } = intake({ dialog: true });
    const page = { inDialog: false, takesPaste: true, take: vi.fn() };
    const dialog = { inDialog: true, takesPaste: true, take: vi.fn() };
    const deaf = { inDialog: true, takesPaste: false, take: vi.fn() };
    pictures.claim(page);
    const drop = pictures.claim(dialog);
    pictures.claim(deaf);
    pictures.handlePaste(pasteEvent([png()]));
    expect(dialog.take).toHaveBeenCalledWith(expect.objectContaining({ name: 'photo.paste.name.png', type: 'image/png' }));
    pictures.handlePaste(pasteEvent([]));
    expect(toasts).toEqual(['photo.paste.nothing']);
    drop();
    pictures.handlePaste(pasteEvent([png()]));
    expect(page.take).not.toHaveBeenCalled();
  });

  it('leaves pastes in text fields alone', () => {
    const { pictures, started } = intake();
    const field = document.createElement('input');
    const event = pasteEvent([png()], field);
    pictures.handlePaste(event);
    expect(event.defaultPrevented).toBe(false);
    expect(started).not.toHaveBeenCalled();
  });

  it('starts a chart from a pasted picture only with no chart open', () => {
    const none = intake();
    none.pictures.handlePaste(pasteEvent([png()]));
    expect(none.started).toHaveBeenCalledTimes(1);
    expect(none.logs).toEqual([['photo.pasted', { via: 'keys', type: 'image/png' }]]);
    expect(none.pictures.takeWaitingPicture()?.name).toBe('photo.paste.name.png');
    expect(none.pictures.takeWaitingPicture()).toBeNull();
    const open = intake({ chart: true });
    open.pictures.handlePaste(pasteEvent([png()]));
    expect(open.started).not.toHaveBeenCalled();
  });

  it('refuses a picture over 100 MiB in the photo decoder\'s words', () => {
    const toasts: string[] = [];
    const started = vi.fn();
    const pictures = new PictureIntake({
      t: createLookup(shellStrings), toast: (m) => toasts.push(m), log: () => {},
      isDialogOpen: () => false, hasActiveChart: () => false, startFromPhoto: started,
    });
    const big = { name: 'big.png', type: 'image/png', size: MAX_PICTURE_BYTES + 1 } as File;
    pictures.bringIn(big);
    pictures.bringIn({ ...big, size: MAX_PICTURE_BYTES } as File);
    expect(toasts).toEqual(['This picture is too big to use (over 100 MB). Try saving a smaller copy.']);
    expect(started).toHaveBeenCalledTimes(1);
  });

  it('reads the clipboard from the menu: blocked, nothing, or the preferred picture', async () => {
    expect(await readClipboardPicture({ read: () => Promise.reject(new DOMException('denied', 'NotAllowedError')) }, 'P')).toEqual({ kind: 'blocked' });
    expect(await readClipboardPicture(undefined, 'P')).toEqual({ kind: 'blocked' });
    const textOnly = { types: ['text/plain'], getType: async () => new Blob(['x']) } as unknown as ClipboardItem;
    expect(await readClipboardPicture({ read: async () => [textOnly] }, 'P')).toEqual({ kind: 'nothing' });
    const both = {
      types: ['image/gif', 'image/jpeg'],
      getType: async (type: string) => new Blob([type], { type }),
    } as unknown as ClipboardItem;
    const read = await readClipboardPicture({ read: async () => [both] }, 'Pasted picture');
    expect(read.kind === 'picture' && [read.picture.name, read.picture.type]).toEqual(['Pasted picture.jpg', 'image/jpeg']);

    const { pictures, toasts, logs } = intake();
    await pictures.pasteFromMenu({ read: () => Promise.reject(new Error('no')) });
    expect(toasts).toEqual(['photo.paste.blocked']);
    expect(logs).toEqual([['photo.paste.blocked', { via: 'menu' }]]);
  });
});
