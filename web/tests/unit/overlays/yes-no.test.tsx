// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { editorHostInputs } from '../../../src/chart-view/host-inputs';
import { OverlayLayer, YesNoDialog } from '../../../src/overlays';
import { mount, press, shellCore, type Mounted } from '../helpers/shell-core';

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  document.body.innerHTML = '';
});

describe('the editor’s yes-or-no questions in the program’s own dialog', () => {
  it('shows the asker’s title, detail and answers, starts on No, and answers once: Yes, then Escape as No', async () => {
    const { core } = await shellCore();
    mounted = mount(core, <OverlayLayer dialogViews={{ yesNo: YesNoDialog }} />);
    const { ask } = editorHostInputs({ id: 't1', readOnly: null } as never, { pattern: { craft: 'graphghan' } } as never, { core, settings: core.settings.get() } as never);
    const question = { title: 'Delete this text?', detail: '“Hi”', yes: 'Yes, delete', no: 'No', danger: true };

    let answer!: Promise<boolean>;
    act(() => void (answer = ask!(question)));
    const dialog = document.querySelector('[role="alertdialog"]')!;
    expect(dialog.querySelector('.ql-dialog__title')?.textContent).toBe('Delete this text?');
    expect(dialog.querySelector('.ql-dialog__description')?.textContent).toBe('“Hi”');
    expect(Array.from(dialog.querySelectorAll('.ql-dialog__buttons button')).map((b) => b.textContent)).toEqual(['Yes, delete', 'No']);
    expect(document.activeElement?.textContent).toBe('No');
    act(() => dialog.querySelector<HTMLButtonElement>('.ql-button--danger')!.click());
    expect(await answer).toBe(true);
    expect(core.overlays.get().dialogs).toEqual([]);

    act(() => void (answer = ask!(question)));
    press(document.querySelector('[role="alertdialog"]')!, { key: 'Escape' });
    expect(await answer).toBe(false);
  });
});
