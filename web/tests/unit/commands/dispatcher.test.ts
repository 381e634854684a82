// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CommandRegistry, KeyboardDispatcher, type CommandRecord } from '../../../src/commands';

function setup(options: { mode?: 'simple' | 'advanced'; platform?: 'linux' | 'macos' } = {}) {
  const registry = new CommandRegistry();
  const ran: string[] = [];
  const hooks = { activateMenuBar: vi.fn(), openMenuByMnemonic: vi.fn((l: string) => l === 'f'), onAdvancedOnly: vi.fn() };
  const dispatcher = new KeyboardDispatcher(
    { registry, platform: options.platform ?? 'linux', mode: () => options.mode ?? 'advanced', guardBrowserKeys: true, ...hooks },
    window,
  );
  const add = (id: string, extra: Partial<CommandRecord>) =>
    registry.register([{ id, labelKey: id, run: () => void ran.push(id), ...extra }]);
  return { registry, dispatcher, ran, hooks, add };
}

function key(target: EventTarget, init: KeyboardEventInit, type: 'keydown' | 'keyup' = 'keydown'): KeyboardEvent {
  const event = new KeyboardEvent(type, { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
}

let dispose: (() => void) | null = null;
afterEach(() => {
  dispose?.();
  document.body.innerHTML = '';
});

function place(html: string): HTMLElement {
  document.body.innerHTML = html;
  const focus = document.querySelector<HTMLElement>('[data-focus]')!;
  focus.focus();
  return focus;
}

describe('keyboard dispatcher', () => {
  it('lets a text field keep its keys but still saves with Ctrl+S', async () => {
    const s = setup();
    dispose = () => s.dispatcher.dispose();
    s.add('file.save', { shortcuts: [{ key: 's', mod: true }] });
    s.add('edit.undo', { shortcuts: [{ key: 'z', mod: true }] });
    s.add('tool.draw', { shortcuts: [{ key: 'b' }] });
    s.add('view.pan', { shortcuts: [{ key: 'ArrowLeft', mod: true }] });
    s.add('help.center', { shortcuts: [{ key: 'F1' }] });
    const field = place('<input data-focus type="text">');
    const undo = key(field, { key: 'z', code: 'KeyZ', ctrlKey: true });
    key(field, { key: 'b', code: 'KeyB' });
    key(field, { key: 'ArrowLeft', code: 'ArrowLeft', ctrlKey: true });
    key(field, { key: 's', code: 'KeyS', ctrlKey: true });
    key(field, { key: 'F1', code: 'F1' });
    await Promise.resolve();
    expect(undo.defaultPrevented).toBe(false);
    expect(s.ran).toEqual(['file.save', 'help.center']);
  });

  it('leaves Enter to a focused button while the only command on Enter is disabled', async () => {
    const s = setup();
    dispose = () => s.dispatcher.dispose();
    s.add('canvas.apply', { shortcuts: [{ key: 'Enter' }], isEnabled: () => false });
    const button = place('<button data-focus>Go</button>');
    const enter = key(button, { key: 'Enter', code: 'Enter' });
    expect(enter.defaultPrevented).toBe(false);
    s.add('edit.commitFloat', { shortcuts: [{ key: 'Enter' }] });
    const again = key(button, { key: 'Enter', code: 'Enter' });
    await Promise.resolve();
    expect(again.defaultPrevented).toBe(true);
    expect(s.ran).toEqual(['edit.commitFloat']);
  });

  it('in a dialog plain letters do nothing and function keys still work', () => {
    const s = setup();
    dispose = () => s.dispatcher.dispose();
    s.add('tool.draw', { shortcuts: [{ key: 'b' }] });
    s.add('help.center', { shortcuts: [{ key: 'F1' }] });
    s.add('file.save', { shortcuts: [{ key: 's', mod: true }] });
    for (const html of [
      '<div role="dialog"><button data-focus>x</button></div>',
      '<div role="listbox"><div tabindex="0" data-focus>x</div></div>',
      '<div data-keys="local"><button data-focus>x</button></div>',
    ]) {
      const inside = place(html);
      key(inside, { key: 'b', code: 'KeyB' });
      key(inside, { key: 'F1', code: 'F1' });
      key(inside, { key: 's', code: 'KeyS', ctrlKey: true });
    }
    expect(s.ran).toEqual(['help.center', 'file.save', 'help.center', 'file.save', 'help.center', 'file.save']);
  });

  it('repeats only commands marked repeat', () => {
    const s = setup();
    dispose = () => s.dispatcher.dispose();
    s.add('app.nextTab', { shortcuts: [{ key: 'Tab', ctrl: true }], repeat: true });
    s.add('file.save', { shortcuts: [{ key: 's', mod: true }] });
    key(document.body, { key: 'Tab', code: 'Tab', ctrlKey: true, repeat: true });
    key(document.body, { key: 's', code: 'KeyS', ctrlKey: true, repeat: true });
    expect(s.ran).toEqual(['app.nextTab']);
  });

  it('prefers an enabled command, then the newest; an editor undo shadows the shell one until it goes', () => {
    const s = setup();
    dispose = () => s.dispatcher.dispose();
    s.add('edit.undo.shell', { shortcuts: [{ key: 'z', mod: true }] });
    const dropEditor = s.add('edit.undo.editor', { shortcuts: [{ key: 'z', mod: true }] });
    s.add('edit.undo.off', { shortcuts: [{ key: 'z', mod: true }], isEnabled: () => false });
    key(document.body, { key: 'z', code: 'KeyZ', ctrlKey: true });
    dropEditor();
    key(document.body, { key: 'z', code: 'KeyZ', ctrlKey: true });
    expect(s.ran).toEqual(['edit.undo.editor', 'edit.undo.shell']);
  });

  it('sends an advanced-only command in simple mode to the hook and does nothing for a disabled one', () => {
    const s = setup({ mode: 'simple' });
    dispose = () => s.dispatcher.dispose();
    s.add('tool.mirror', { shortcuts: [{ key: 'm' }], advanced: true });
    s.add('file.save', { shortcuts: [{ key: 's', mod: true }], isEnabled: () => false });
    const mirror = key(document.body, { key: 'm', code: 'KeyM' });
    const save = key(document.body, { key: 's', code: 'KeyS', ctrlKey: true });
    expect(s.hooks.onAdvancedOnly).toHaveBeenCalledWith(expect.objectContaining({ id: 'tool.mirror' }));
    expect(s.ran).toEqual([]);
    expect([mirror.defaultPrevented, save.defaultPrevented]).toEqual([true, true]);
  });

  it('arms the menu bar with Alt alone, opens menus by F10 and Alt+letter', () => {
    const s = setup();
    dispose = () => s.dispatcher.dispose();
    key(document.body, { key: 'Alt', code: 'AltLeft', altKey: true });
    key(document.body, { key: 'Alt', code: 'AltLeft' }, 'keyup');
    expect(s.hooks.activateMenuBar).toHaveBeenCalledTimes(1);
    // Something in between disarms it.
    key(document.body, { key: 'Alt', code: 'AltLeft', altKey: true });
    key(document.body, { key: 'Tab', code: 'Tab', altKey: true });
    const release = key(document.body, { key: 'Alt', code: 'AltLeft' }, 'keyup');
    expect(release.defaultPrevented).toBe(true);
    key(document.body, { key: 'F10', code: 'F10' });
    expect(s.hooks.activateMenuBar).toHaveBeenCalledTimes(2);
    expect(key(document.body, { key: 'f', code: 'KeyF', altKey: true }).defaultPrevented).toBe(true);
    expect(key(document.body, { key: 'q', code: 'KeyQ', altKey: true }).defaultPrevented).toBe(false);
    expect(s.hooks.openMenuByMnemonic.mock.calls.map((c) => c[0])).toEqual(['f', 'q']);
  });

  it('does none of the menu keys on macOS', () => {
    const s = setup({ platform: 'macos' });
    dispose = () => s.dispatcher.dispose();
    key(document.body, { key: 'Alt', code: 'AltLeft', altKey: true });
    key(document.body, { key: 'Alt', code: 'AltLeft' }, 'keyup');
    key(document.body, { key: 'F10', code: 'F10' });
    key(document.body, { key: 'f', code: 'KeyF', altKey: true });
    expect(s.hooks.activateMenuBar).not.toHaveBeenCalled();
    expect(s.hooks.openMenuByMnemonic).not.toHaveBeenCalled();
    expect(key(document.body, { key: 'r', code: 'KeyR', metaKey: true }).defaultPrevented).toBe(true);
  });

  it('opens the focused element\'s context menu with Shift+F10 and the Menu key', () => {
    const s = setup();
    dispose = () => s.dispatcher.dispose();
    const button = place('<button data-focus>x</button>');
    button.getBoundingClientRect = () => ({ left: 10, top: 20, width: 100, height: 10 }) as DOMRect;
    const points: [number, number][] = [];
    button.addEventListener('contextmenu', (e) => points.push([e.clientX, e.clientY]));
    key(button, { key: 'F10', code: 'F10', shiftKey: true });
    key(button, { key: 'ContextMenu', code: 'ContextMenu' });
    expect(points).toEqual([[34, 25], [34, 25]]);
  });

  it('while suspended runs nothing but still keeps browser keys away', () => {
    const s = setup();
    dispose = () => s.dispatcher.dispose();
    s.add('help.center', { shortcuts: [{ key: 'F1' }] });
    const resumeOuter = s.dispatcher.suspend();
    const resumeInner = s.dispatcher.suspend();
    resumeInner();
    resumeInner();
    expect(s.dispatcher.suspended).toBe(true);
    key(document.body, { key: 'F1', code: 'F1' });
    expect(key(document.body, { key: 'r', code: 'KeyR', ctrlKey: true }).defaultPrevented).toBe(true);
    expect(key(document.body, { key: 'F5', code: 'F5' }).defaultPrevented).toBe(true);
    key(document.body, { key: 'Alt', code: 'AltLeft', altKey: true });
    key(document.body, { key: 'Alt', code: 'AltLeft' }, 'keyup');
    expect(s.ran).toEqual([]);
    expect(s.hooks.activateMenuBar).not.toHaveBeenCalled();
    resumeOuter();
    key(document.body, { key: 'F1', code: 'F1' });
    expect(s.ran).toEqual(['help.center']);
  });

  it('ignores events already handled and keys during composition', () => {
    const s = setup();
    dispose = () => s.dispatcher.dispose();
    s.add('help.center', { shortcuts: [{ key: 'F1' }] });
    document.body.addEventListener('keydown', (e) => e.preventDefault(), { once: true, capture: true });
    key(document.body, { key: 'F1', code: 'F1' });
    key(document.body, { key: 'F1', code: 'F1', isComposing: true });
    expect(s.ran).toEqual([]);
  });
});
