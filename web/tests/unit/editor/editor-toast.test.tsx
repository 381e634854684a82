// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it } from 'vitest';
import { EditorToast } from '../../../src/editor/canvas/EditorToast';
import { chart, rig } from './harness';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function mount(r: ReturnType<typeof rig>) {
  const host = document.createElement('div');
  const root = createRoot(host);
  act(() => root.render(<EditorToast ctl={r.ctl} form="docked" />));
  const buttons = () => [...host.querySelectorAll('button')].map((b) => b.textContent);
  const press = (text: string) => act(() => [...host.querySelectorAll('button')].find((b) => b.textContent === text)!.click());
  return { host, buttons, press };
}

describe('the editor toast', () => {
  it('shows one toast in a live region; its action runs and dismisses; Close dismisses', () => {
    const r = rig({ props: { showToast: undefined } });
    const view = mount(r);
    expect(view.host.querySelector('[aria-live="polite"]')).not.toBeNull();
    let undone = 0;
    act(() => r.ctl.toast('Removed the paste.', { label: 'Undo', run: () => undone++ }));
    expect(view.host.textContent).toContain('Removed the paste.');
    view.press('Undo');
    expect(undone).toBe(1);
    expect(r.ctl.store.get().toast).toBeNull();
    act(() => r.ctl.toast('Nothing to paste.'));
    expect(view.buttons()).toEqual(['Close']);
    view.press('Close');
    expect(view.host.textContent).toBe('');
  });

  it('says once that an opened chart came with notes; Show notes opens them', () => {
    const pattern = chart();
    pattern.meta.notes = 'Block before blocking.';
    let claims = 0;
    const r = rig({ pattern, props: { claimNotesHint: () => ++claims === 1 } });
    const view = mount(r);
    expect(view.host.textContent).toContain('This file came with notes');
    view.press('Show notes');
    expect(r.ctl.store.get().notesOpen).toBe(true);
    expect(view.host.textContent).toBe('');
    expect(mount(r).host.textContent).toBe('');
  });
});
