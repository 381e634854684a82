// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { OverlayLayer, SaveChangesDialog, CloseUnsavedDialog, ChartPhotoQuestionDialog, ComingSoonDialog, DialogFrame } from '../../../src/overlays';
import { mount, press, shellCore, type Mounted } from '../helpers/shell-core';

const views = {
  saveChanges: SaveChangesDialog,
  closeUnsaved: CloseUnsavedDialog,
  chartPhotoQuestion: ChartPhotoQuestionDialog,
  comingSoon: ComingSoonDialog,
};

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  document.body.innerHTML = '';
});

const buttons = (root: ParentNode) => Array.from(root.querySelectorAll('.ql-dialog__buttons button')).map((b) => b.textContent);

describe('dialog frame', () => {
  it('focuses the chosen control, cycles Tab inside, closes on Escape and gives focus back', async () => {
    const { core } = await shellCore();
    const opener = document.createElement('button');
    document.body.appendChild(opener);
    opener.focus();
    const onClose = vi.fn();
    const frame = (open: boolean) =>
      open ? (
        <DialogFrame title="T" onClose={onClose} buttons={<><button id="one">1</button><button id="two" data-autofocus>2</button></>} />
      ) : null;
    mounted = mount(core, frame(true));
    const dialog = document.querySelector('[role="dialog"]')!;
    expect(document.activeElement?.id).toBe('two');
    expect(core.dispatcher.suspended).toBe(true);
    press(document.activeElement!, { key: 'Tab' });
    // The close button comes first in the dialog, so Tab from the last control wraps to it.
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Close');
    press(document.activeElement!, { key: 'Tab', shiftKey: true });
    expect(document.activeElement?.id).toBe('two');
    press(dialog, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    act(() => mounted!.root.render(null));
    expect(document.activeElement).toBe(opener);
    expect(core.dispatcher.suspended).toBe(false);
  });

  it('Tab skips what a closed disclosure hides and reaches it once opened', async () => {
    const { core } = await shellCore();
    mounted = mount(
      core,
      <DialogFrame title="T" onClose={() => undefined} buttons={<button id="last">OK</button>}>
        <details id="more">
          <summary id="summary">More options</summary>
          <input id="hidden-field" />
          <details open><summary id="inner">Inner</summary><input id="deep" /></details>
        </details>
      </DialogFrame>,
    );
    const ids = () => {
      const seen: string[] = [];
      for (let i = 0; i < 4; i += 1) {
        press(document.activeElement!, { key: 'Tab' });
        seen.push(document.activeElement?.id || document.activeElement?.getAttribute('aria-label') || '');
      }
      return seen;
    };
    (document.getElementById('summary') as HTMLElement).focus();
    expect(ids()).toEqual(['last', 'Close', 'summary', 'last']);
    (document.getElementById('more') as HTMLDetailsElement).open = true;
    (document.getElementById('summary') as HTMLElement).focus();
    expect(ids()).toEqual(['hidden-field', 'inner', 'deep', 'last']);
  });

  it('leaves a text field unfocused on a coarse pointer', async () => {
    const { core } = await shellCore({ coarsePointer: true });
    mounted = mount(core, <DialogFrame title="T" onClose={() => undefined}><input data-autofocus /></DialogFrame>);
    expect(document.activeElement?.getAttribute('role')).toBe('dialog');
  });

  it('closes on a backdrop press only when it asks to', async () => {
    const { core } = await shellCore();
    const closes: string[] = [];
    mounted = mount(
      core,
      <>
        <DialogFrame kind="plain" title="A" onClose={() => closes.push('plain')} />
        <DialogFrame kind="soft" title="B" closeOnBackdrop onClose={() => closes.push('soft')} />
      </>,
    );
    for (const backdrop of document.querySelectorAll('.ql-dialog-backdrop'))
      act(() => void backdrop.dispatchEvent(new MouseEvent('mousedown', { bubbles: true })));
    expect(closes).toEqual(['soft']);
  });
});

describe('the questions', () => {
  it('"saveChanges" orders Save, Don\'t save, Cancel outside macOS and answers once', async () => {
    const { core } = await shellCore();
    mounted = mount(core, <OverlayLayer dialogViews={views} />);
    let answer!: Promise<string>;
    act(() => void (answer = core.overlays.confirmSaveChanges([{ id: 'a', name: 'Owl', isNew: true }])));
    expect(document.querySelector('.ql-dialog__title')?.textContent).toBe('Save “Owl”?');
    expect(buttons(document)).toEqual(['Save', "Don't save", 'Cancel']);
    expect(document.activeElement?.textContent).toBe('Save');
    act(() => (document.querySelectorAll<HTMLButtonElement>('.ql-dialog__buttons button')[1]).click());
    expect(await answer).toBe('discard');
    expect(core.overlays.get().dialogs).toEqual([]);
  });

  it('"saveChanges" for many lists five and counts the rest; macOS puts Don\'t save first', async () => {
    const { core } = await shellCore({ platform: 'macos' });
    mounted = mount(core, <OverlayLayer dialogViews={views} />);
    const items = Array.from({ length: 7 }, (_, i) => ({ id: `${i}`, name: `C${i}`, isNew: i === 0, pieces: i === 1 ? 3 : undefined }));
    let answer!: Promise<string>;
    act(() => void (answer = core.overlays.confirmSaveChanges(items)));
    expect(document.querySelector('.ql-dialog__title')?.textContent).toBe('Save 7 charts?');
    const rows = Array.from(document.querySelectorAll('.ql-dialog__list li')).map((li) => li.textContent);
    expect(rows).toEqual(['C0 Not saved yet', 'C1 3 pieces · Changes not saved', 'C2 Changes not saved', 'C3 Changes not saved', 'C4 Changes not saved', 'and 2 more charts']);
    expect(buttons(document)).toEqual(["Don't save", 'Cancel', 'Save all']);
    press(document.querySelector('[role="alertdialog"]')!, { key: 'Escape' });
    expect(await answer).toBe('cancel');
  });

  it('"chartPhotoQuestion" starts on the printed chart and answers the chosen tile', async () => {
    const { core } = await shellCore();
    mounted = mount(core, <OverlayLayer dialogViews={views} />);
    let answer!: Promise<string>;
    act(() => void (answer = core.overlays.askChartOrPicture('scan.jpg')));
    expect(document.querySelector('.ql-dialog__description')?.textContent).toBe('scan.jpg');
    expect(document.body.textContent).toContain('Looks like a chart');
    act(() => document.querySelectorAll<HTMLInputElement>('input[type="radio"]')[1].click());
    act(() => document.querySelector<HTMLButtonElement>('.ql-button--primary')!.click());
    expect(await answer).toBe('picture');
  });

  it('"comingSoon" for print offers saving a picture only when that command exists', async () => {
    const { core } = await shellCore();
    mounted = mount(core, <OverlayLayer dialogViews={views} />);
    act(() => core.overlays.openDialog({ kind: 'comingSoon', feature: 'print' }));
    expect(buttons(document)).toEqual(['Close']);
    const run = vi.fn();
    act(() => void core.registry.register([{ id: 'file.savePicture', labelKey: 'cmd.savePicture', run }]));
    act(() => core.overlays.openDialog({ kind: 'comingSoon', feature: 'print' }));
    expect(buttons(document)).toEqual(['Save as picture (PNG)…', 'Close']);
    await act(async () => document.querySelector<HTMLButtonElement>('.ql-button--primary')!.click());
    expect(run).toHaveBeenCalled();
    expect(core.overlays.get().dialogs).toEqual([]);
  });
});
