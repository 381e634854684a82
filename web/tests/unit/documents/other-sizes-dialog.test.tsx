// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, expect, it } from 'vitest';
import { OTHER_SIZES_DIALOG, OtherSizesDialog, type OtherSizesDeps } from '../../../src/documents/OtherSizesDialog';
import { OverlayLayer } from '../../../src/overlays';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  document.body.innerHTML = '';
});

const settle = () => act(async () => { for (let i = 0; i < 10; i++) await new Promise((r) => setTimeout(r, 0)); });

it('the sizes dialog makes the sizes left ticked, then offers to open one of the new files', async () => {
  const { core } = await shellCore();
  const made: string[][] = [];
  const opened: string[] = [];
  const deps: OtherSizesDeps = {
    choices: [{ presetId: 'baby', cols: 100, rows: 100 }, { presetId: 'queen', cols: 300, rows: 330 }],
    make: async (choices, progress) => {
      made.push(choices.map((c) => c.presetId));
      progress(1, 1);
      return ['/out/Rose – Queen.quillora'];
    },
    open: (path) => opened.push(path),
  };
  mounted = mount(core, <OverlayLayer dialogViews={{ [OTHER_SIZES_DIALOG]: OtherSizesDialog }} />);
  act(() => core.overlays.openDialog({ kind: OTHER_SIZES_DIALOG, deps }));
  const dialog = document.querySelector('[role="dialog"]')!;
  const boxes = [...dialog.querySelectorAll<HTMLInputElement>('input[type="checkbox"]')];
  expect(boxes.map((b) => b.parentElement!.textContent)).toEqual(['Baby: 100 × 100 squares', 'Queen: 300 × 330 squares']);
  expect(document.activeElement).toBe(boxes[0]);
  act(() => boxes[0].click());
  const make = [...dialog.querySelectorAll('button')].find((b) => b.textContent === 'Make')!;
  act(() => make.click());
  await settle();
  expect(made).toEqual([['queen']]);
  const done = document.querySelector('[role="dialog"]')!;
  expect(done.textContent).toContain('Made 1 file. Open one?');
  act(() => [...done.querySelectorAll('button')].find((b) => b.textContent === 'Open Rose – Queen.quillora')!.click());
  expect(opened).toEqual(['/out/Rose – Queen.quillora']);
  expect(document.querySelector('[role="dialog"]')).toBeNull();
});
