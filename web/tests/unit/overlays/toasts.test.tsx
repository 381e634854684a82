// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastView } from '../../../src/overlays';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';

let mounted: Mounted | null = null;
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  vi.useRealTimers();
});

const shown = () => document.querySelector('.ql-toast__message')?.textContent ?? null;

describe('toasts', () => {
  it('shows one at a time: 5 s without an action, 8 s with one, or its own duration', async () => {
    const { core } = await shellCore();
    mounted = mount(core, <ToastView />);
    act(() => {
      core.overlays.showToast({ message: 'plain' });
      core.overlays.showToast({ message: 'undoable', action: { label: 'Undo', run: () => undefined } });
      core.overlays.showToast({ message: 'own', durationMs: 1000 });
    });
    expect(shown()).toBe('plain');
    expect(document.querySelectorAll('.ql-toast')).toHaveLength(1);
    act(() => vi.advanceTimersByTime(4999));
    expect(shown()).toBe('plain');
    act(() => vi.advanceTimersByTime(1));
    expect(shown()).toBe('undoable');
    act(() => vi.advanceTimersByTime(7999));
    expect(shown()).toBe('undoable');
    act(() => vi.advanceTimersByTime(1));
    expect(shown()).toBe('own');
    act(() => vi.advanceTimersByTime(1000));
    expect(shown()).toBeNull();
  });

  it('holds its timer while hovered or focused and runs its action once', async () => {
    const { core } = await shellCore();
    mounted = mount(core, <ToastView />);
    const run = vi.fn();
    act(() => void core.overlays.showToast({ message: 'm', action: { label: 'Undo', run } }));
    act(() => vi.advanceTimersByTime(3000));
    const toast = document.querySelector('.ql-toast')!;
    act(() => void toast.dispatchEvent(new PointerEvent('pointerover', { bubbles: true })));
    act(() => vi.advanceTimersByTime(20000));
    expect(shown()).toBe('m');
    act(() => void toast.dispatchEvent(new PointerEvent('pointerout', { bubbles: true })));
    act(() => vi.advanceTimersByTime(4999));
    expect(shown()).toBe('m');
    act(() => document.querySelector<HTMLButtonElement>('.ql-toast__action')!.focus());
    act(() => vi.advanceTimersByTime(20000));
    expect(shown()).toBe('m');
    act(() => document.querySelector<HTMLButtonElement>('.ql-toast__action')!.click());
    expect(run).toHaveBeenCalledTimes(1);
    expect(shown()).toBeNull();
  });
});
