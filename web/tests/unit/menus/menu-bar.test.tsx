// @vitest-environment jsdom
// The menu bar asks the commands for their state only for the menu that is
// open: registrations and edits with every menu closed build no items, and
// the titles are looked at again at most once a frame.
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CommandRecord } from '../../../src/commands';
import { APP_MENUS, MenuBar } from '../../../src/menus';
import { mount, press, shellCore, type Mounted } from '../helpers/shell-core';

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

const nextFrame = () => act(() => new Promise<void>((r) => setTimeout(r, 50)));

/** Commands whose state checks are counted, per menu. */
function countedCommands() {
  const calls = new Map<string, number>();
  const count = (menu: string) => () => {
    calls.set(menu, (calls.get(menu) ?? 0) + 1);
    return true;
  };
  // Distinct labels, so the focused item can be told apart.
  const labels = ['menu.file', 'menu.edit', 'menu.tools', 'menu.view', 'menu.chart', 'menu.colors', 'menu.help'];
  let made = 0;
  const records = (menu: string, ids: readonly string[], extra: Partial<CommandRecord> = {}): CommandRecord[] =>
    ids.map((id) => ({ id, labelKey: labels[made++ % labels.length], run: () => undefined, isEnabled: count(menu), isChecked: count(menu), ...extra }));
  return { calls, records, stateChecks: () => [...calls.values()].reduce((a, b) => a + b, 0) };
}

const commandsOf = (menuId: string) => APP_MENUS.find((m) => m.id === menuId)!.items.filter((i) => i !== '-' && !i.startsWith('['));

async function setUp() {
  const { core, menuApi } = await shellCore();
  const counted = countedCommands();
  const visible = vi.fn(() => true);
  // The first registration comes before the bar is mounted, like the shell's own.
  core.registry.register(counted.records('edit', ['edit.undo'], { isVisible: visible }));
  mounted = mount(core, <MenuBar menuApi={menuApi} />);
  const titles = () => [...mounted!.container.querySelectorAll('[role="menubar"] > [role="menuitem"]')].map((b) => b.textContent);
  const menu = () => document.querySelector('[role="menu"]');
  const items = () => [...document.querySelectorAll('[role="menu"] [role^="menuitem"]')];
  return { core, menuApi, counted, visible, titles, menu, items };
}

describe('menu bar building only what is shown', () => {
  it('builds no items for registrations and edits while closed; titles are looked at once a frame', async () => {
    const { core, counted, visible, titles } = await setUp();
    await nextFrame();
    const visibleAtMount = visible.mock.calls.length;
    // Many groups in one task, then state changes as after edits.
    for (const spec of APP_MENUS) for (const id of commandsOf(spec.id)) if (id !== 'edit.undo') core.registry.register(counted.records(spec.id, [id]));
    for (let i = 0; i < 20; i++) core.registry.notifyStateChanged();
    await nextFrame();
    expect(counted.stateChecks()).toBe(0);
    expect(visible.mock.calls.length - visibleAtMount).toBe(1);
    expect(titles()).toEqual(['File', 'Edit', 'Tools', 'View', 'Chart', 'Colors', 'Help']);
  });

  it('opening a menu builds that menu alone, current when opened; it follows command changes while open', async () => {
    const { core, menuApi, counted, titles, menu, items } = await setUp();
    let checked = false;
    core.registry.register([
      ...counted.records('edit', ['edit.redo', 'edit.copy']),
      ...counted.records('help', ['help.about']),
      { id: 'view.gridlines', labelKey: 'cmd.openRecent', run: () => undefined, isChecked: () => checked },
    ]);
    await nextFrame();
    expect(titles()).toEqual(['File', 'Edit', 'View', 'Help']);

    checked = true;
    act(() => void menuApi.openByMnemonic?.('v'));
    expect(menu()?.getAttribute('aria-label')).toBe('View');
    expect(document.querySelector('[role="menuitemcheckbox"]')?.getAttribute('aria-checked')).toBe('true');
    expect(counted.stateChecks()).toBe(0);

    press(menu()!, { key: 'ArrowRight' });
    expect(menu()?.getAttribute('aria-label')).toBe('Help');
    expect(counted.calls.get('help')).toBeGreaterThan(0);
    expect(counted.calls.get('edit')).toBeUndefined();

    press(menu()!, { key: 'ArrowLeft' });
    press(menu()!, { key: 'ArrowLeft' });
    expect(menu()?.getAttribute('aria-label')).toBe('Edit');
    press(menu()!, { key: 'ArrowDown' });
    press(menu()!, { key: 'ArrowDown' });
    const active = document.activeElement?.textContent;
    const before = items().length;
    // A command registered into the open menu, above the active item, shows
    // without closing it; the active item stays the same command.
    core.registry.register(counted.records('edit', ['edit.cut']));
    await nextFrame();
    expect(items().length).toBe(before + 1);
    expect(document.activeElement?.textContent).toBe(active);

    press(menu()!, { key: 'Escape' });
    expect(menu()).toBeNull();
    const afterClose = counted.stateChecks();
    for (let i = 0; i < 5; i++) {
      core.registry.notifyStateChanged();
      await nextFrame();
    }
    expect(counted.stateChecks()).toBe(afterClose);
  });

  it('a menu whose commands all go away leaves the bar, and closes if it was open', async () => {
    const { core, menuApi, counted, titles, menu } = await setUp();
    const drop = core.registry.register(counted.records('help', ['help.about']));
    await nextFrame();
    expect(titles()).toContain('Help');
    act(() => void menuApi.openByMnemonic?.('h'));
    expect(menu()?.getAttribute('aria-label')).toBe('Help');
    drop();
    await nextFrame();
    expect(menu()).toBeNull();
    expect(titles()).not.toContain('Help');
    expect(menuApi.openByMnemonic?.('h')).toBe(false);
  });
});
