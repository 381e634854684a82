// @vitest-environment jsdom
// The shop pictures dialog: one preview after a burst of changes, the
// replace question asked inside the dialog, and the choice handed to the save.
import { act } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import { OverlayLayer } from '../../../src/overlays';
import { previewSize, SHOP_PICTURES_DIALOG, ShopPicturesDialog, type ShopChoice, type ShopDialogDeps } from '../../../src/print/shop';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  document.body.innerHTML = '';
  vi.useRealTimers();
});

it('sizes the preview at most 720 pixels long and at least 320 a side', () => {
  expect(previewSize(2000, 2000)).toEqual({ width: 720, height: 720 });
  expect(previewSize(2700, 2025)).toEqual({ width: 720, height: 540 });
  expect(previewSize(4000, 400)).toEqual({ width: 720, height: 320 });
  expect(previewSize(500, 400)).toEqual({ width: 500, height: 400 });
});

it('draws one preview 30 ms after the last change, asks to replace inside the dialog, and saves the choice', async () => {
  vi.useFakeTimers();
  const { core } = await shellCore();
  const previews: string[] = [];
  const saved: ShopChoice[] = [];
  const answers: boolean[] = [];
  const deps: ShopDialogDeps = {
    sizes: [{ id: 'square', width: 2000, height: 2000 }, { id: 'wide', width: 2700, height: 2025 }],
    kinds: ['cover', 'chart', 'colors'],
    peekPercent: { min: 20, max: 100, default: 40 },
    preview: async (kind, w, h, choice) => (previews.push(`${kind} ${w}x${h} ${choice.sizes.length}`), null),
    save: async (choice, hooks) => {
      saved.push(choice);
      answers.push(await hooks.confirmReplace('Replace the 2 pictures already in this folder?'));
      return false;
    },
  };
  mounted = mount(core, <OverlayLayer dialogViews={{ [SHOP_PICTURES_DIALOG]: ShopPicturesDialog }} />);
  act(() => core.overlays.openDialog({ kind: SHOP_PICTURES_DIALOG, deps }));
  const dialog = document.querySelector('[role="dialog"]')!;
  const box = (sel: string) => dialog.querySelector<HTMLInputElement>(sel)!;
  expect([...dialog.querySelectorAll<HTMLInputElement>('[data-shop-kind]')].map((b) => b.checked)).toEqual([true, true, true, false]);
  expect(document.activeElement).toBe(box('[data-shop-kind="cover"]'));
  act(() => box('[data-shop-size="square"]').click());
  act(() => box('[data-shop-kind="cover"]').click());
  act(() => { vi.advanceTimersByTime(29); });
  expect(previews).toEqual([]);
  await act(async () => { vi.advanceTimersByTime(1); });
  expect(previews).toEqual(['chart 720x540 1']);

  act(() => dialog.querySelector<HTMLButtonElement>('[data-shop-action="save"]')!.click());
  await act(async () => { await Promise.resolve(); });
  const question = dialog.querySelector('[role="alertdialog"]')!;
  expect(question.textContent).toContain('Replace the 2 pictures already in this folder?');
  const cancel = [...question.querySelectorAll('button')].find((b) => b.textContent === 'Cancel')!;
  await act(async () => { cancel.click(); await Promise.resolve(); });
  expect(answers).toEqual([false]);
  expect(saved[0]).toMatchObject({ kinds: ['chart', 'colors'], sizes: [{ id: 'wide' }], format: 'png', background: 'plain', peekPercent: 40 });
  expect(dialog.querySelector('[role="alertdialog"]')).toBeNull();
});
