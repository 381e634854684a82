// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { OverlayLayer } from '../../../src/overlays';
import { ContextMenuHost, openContextMenu } from '../../../src/menus';
import { mount, press, shellCore, type Mounted } from '../helpers/shell-core';

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  document.body.innerHTML = '';
});

describe('context menus', () => {
  it('opens only with something available, runs the chosen item after closing and gives focus back', async () => {
    const { core } = await shellCore();
    const ran: string[] = [];
    core.registry.register([
      { id: 'edit.copy', labelKey: 'cmd.copy', shortcuts: [{ key: 'c', mod: true }], run: () => void ran.push(`copy:${document.activeElement?.id}`) },
      { id: 'edit.cut', labelKey: 'cmd.cut', isEnabled: () => false, run: () => void ran.push('cut') },
      { id: 'tab.only', labelKey: 'cmd.rename', contextOnly: true, run: () => void ran.push('rename') },
    ]);
    mounted = mount(core, <OverlayLayer dialogViews={{}} contextMenu={<ContextMenuHost />} />);
    const view = document.createElement('div');
    view.id = 'view';
    view.tabIndex = 0;
    document.body.appendChild(view);
    view.focus();
    expect(openContextMenu(core, [{ kind: 'command', id: 'edit.cut' }, { kind: 'command', id: 'missing' }], { x: 5, y: 5 }, 'Chart', view)).toBe(false);
    expect(core.overlays.get().contextMenu).toBeNull();

    act(() => void openContextMenu(core, [{ kind: 'command', id: 'edit.copy' }, { kind: 'separator' }, { kind: 'command', id: 'edit.cut' }, { kind: 'command', id: 'tab.only' }], { x: 5, y: 5 }, 'Chart', view));
    const menu = document.querySelector('[role="menu"]')!;
    expect(Array.from(menu.querySelectorAll('[role="menuitem"]')).map((i) => [i.textContent, i.getAttribute('aria-disabled')])).toEqual([
      ['CopyCtrl+C', null], ['Cut', 'true'], ['Rename', null],
    ]);
    press(menu, { key: 'ArrowDown' });
    press(document.activeElement!, { key: 'Enter' });
    await act(async () => undefined);
    expect(ran).toEqual(['copy:view']);
    expect(core.overlays.get().contextMenu).toBeNull();

    act(() => void openContextMenu(core, [{ kind: 'command', id: 'tab.only' }], { x: 5, y: 5 }, 'Tab', view));
    press(document.querySelector('[role="menu"]')!, { key: 'Escape' });
    expect(core.overlays.get().contextMenu).toBeNull();
    expect(document.activeElement).toBe(view);
  });
});
