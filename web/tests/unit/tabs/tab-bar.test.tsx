// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { renameTarget, saveIndicatorOf, TabBar, type TabBarSnapshot, type TabBarTab } from '../../../src/tabs';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';

let mounted: Mounted[] = [];
afterEach(() => {
  mounted.forEach((m) => m.unmount());
  mounted = [];
});

type ChartTabRecord = Extract<TabBarTab, { kind: 'chart' }>;
const chartTab = (id: string, over: Partial<ChartTabRecord> = {}): ChartTabRecord => ({
  kind: 'chart', id, name: id, path: `/home/ann/${id}.qlc`, unsaved: false, readOnly: null,
  save: { state: 'idle', lastSavedAt: 1, savingSince: null }, ...over,
});

describe('save indicator', () => {
  it.each([
    ['failed', { state: 'failed', unsaved: true, path: '/a' }],
    ['saving', { state: 'saving', unsaved: true, path: '/a' }],
    ['conflict', { state: 'conflict', unsaved: true, path: '/a' }],
    ['unsaved', { state: 'idle', unsaved: true, path: null }],
    ['saved', { state: 'idle', unsaved: false, path: '/a' }],
    ['notSaved', { state: 'idle', unsaved: false, path: null }],
  ] as const)('%s', (expected, c) => {
    expect(saveIndicatorOf({ save: { state: c.state }, unsaved: c.unsaved, path: c.path })).toBe(expected);
  });

  it('renames only to a trimmed, non-empty, changed name', () => {
    expect([renameTarget('Rug', '  Rug 2 '), renameTarget('Rug', '   '), renameTarget('Rug', ' Rug ')]).toEqual(['Rug 2', null, null]);
  });
});

async function rig(snapshot: TabBarSnapshot) {
  const { core } = await shellCore();
  const documents = { activate: vi.fn(), closeTab: vi.fn(), closeOthers: vi.fn(), rename: vi.fn(), openNewPattern: vi.fn() };
  const save = vi.fn();
  core.registry.register([{ id: 'file.save', labelKey: 'cmd.save', run: save }]);
  const m = mount(core, <TabBar core={core} snapshot={snapshot} documents={documents} />);
  mounted.push(m);
  const tabs = () => [...m.container.querySelectorAll<HTMLElement>('[role="tab"]')];
  const key = (el: Element, k: string) => act(() => { el.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true })); });
  return { core, documents, save, m, tabs, key };
}

describe('tab bar', () => {
  it('moves focus with Left and Right wrapping, Home and End, and activates with Enter', async () => {
    const { documents, tabs, key } = await rig({ tabs: [{ kind: 'start', id: 's' }, chartTab('a'), chartTab('b')], activeId: 'a' });
    expect(tabs().map((t) => t.tabIndex)).toEqual([-1, 0, -1]);
    expect(tabs()[0].textContent).toBe('New pattern');
    tabs()[1].focus();
    const seen: string[] = [];
    for (const k of ['ArrowRight', 'ArrowRight', 'ArrowLeft', 'End', 'Home']) {
      key(document.activeElement!, k);
      seen.push(document.activeElement!.id);
    }
    expect(seen).toEqual(['tab-b', 'tab-s', 'tab-b', 'tab-b', 'tab-s']);
    key(document.activeElement!, 'Enter');
    expect(documents.activate).toHaveBeenCalledWith('s');
  });

  it('shows a failed save as a dot, "Not saved" in the tooltip and "Retry", which saves', async () => {
    const { m, save, tabs } = await rig({ tabs: [chartTab('a', { save: { state: 'failed', lastSavedAt: null, savingSince: null } })], activeId: 'a' });
    expect(tabs()[0].querySelector('.ql-tab__dot')?.textContent).toBe('Not saved');
    expect(m.container.querySelector('.ql-tab')?.getAttribute('title')).toBe('a (Not saved)\n/home/ann/a.qlc');
    expect(m.container.querySelector('[role="status"]')?.textContent).toBe('Save failed');
    const retry = [...m.container.querySelectorAll('button')].find((b) => b.textContent === 'Retry')!;
    await act(async () => retry.click());
    expect(save).toHaveBeenCalled();
  });

  it('renames inline: Enter commits a trimmed changed name, Escape cancels, read-only charts do not start', async () => {
    const { m, documents, tabs, key } = await rig({ tabs: [chartTab('a'), chartTab('b', { readOnly: 'openElsewhere' })], activeId: 'a' });
    act(() => { tabs()[1].dispatchEvent(new MouseEvent('dblclick', { bubbles: true })); });
    expect(m.container.querySelector('input')).toBeNull();
    act(() => { tabs()[0].dispatchEvent(new MouseEvent('dblclick', { bubbles: true })); });
    let input = m.container.querySelector('input')!;
    expect(document.activeElement).toBe(input);
    key(input, 'Escape');
    expect(m.container.querySelector('input')).toBeNull();
    act(() => { tabs()[0].dispatchEvent(new MouseEvent('dblclick', { bubbles: true })); });
    input = m.container.querySelector('input')!;
    input.value = '  Winter rug  ';
    key(input, 'Enter');
    expect(document.activeElement).toBe(tabs()[0]);
    expect(documents.rename).toHaveBeenCalledTimes(1);
    expect(documents.rename).toHaveBeenCalledWith('a', 'Winter rug');
  });

  it('opens the context menu on the tab it was asked for, with "Close other tabs" disabled for a single tab', async () => {
    const { core, documents, tabs } = await rig({ tabs: [chartTab('a')], activeId: 'a' });
    act(() => { core.registry.register([{ id: 'file.closeTab', labelKey: 'cmd.closeTab', run: () => undefined }]); });
    act(() => { tabs()[0].dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 5, clientY: 5 })); });
    expect(documents.activate).toHaveBeenCalledWith('a');
    const entries = core.overlays.get().contextMenu?.entries as { label?: string; disabled?: boolean }[];
    expect(entries.find((e) => e.label === 'Close other tabs')?.disabled).toBe(true);
  });
});

describe('compact tab bar', () => {
  it('is one row with the active label as a heading, and its tab menu lists the tabs, New tab and at most five recent charts not open', async () => {
    const { core } = await shellCore();
    act(() => core.layout.measure(480, 800, 1));
    const documents = { activate: vi.fn(), closeTab: vi.fn(), openNewPattern: vi.fn() };
    const openRecent = vi.fn();
    const recents = ['a', 'r1', 'r2', 'b', 'r3', 'r4', 'r5', 'r6'].map((n) => ({ path: `/home/ann/${n}.qlc`, name: n }));
    const snapshot: TabBarSnapshot = { tabs: [{ kind: 'start', id: 's' }, chartTab('a'), chartTab('b', { unsaved: true })], activeId: 'b' };
    const m = mount(core, <TabBar core={core} snapshot={snapshot} documents={documents} recents={recents} openRecent={openRecent} />);
    mounted.push(m);
    expect(m.container.querySelector('[role="tablist"]')).toBeNull();
    expect(m.container.querySelector('h1')?.textContent).toBe('b');
    expect(m.container.querySelector('[role="status"]')?.textContent).toBe('Unsaved changes');
    const tabsButton = [...m.container.querySelectorAll('button')].find((b) => b.textContent === 'Tabs')!;
    act(() => tabsButton.click());
    const entries = core.overlays.get().contextMenu!.entries as { type: string; label?: string; checked?: boolean; run?: () => void }[];
    expect(entries.map((e) => (e.type === 'separator' ? '-' : `${e.label}${e.checked ? ' ✓' : ''}`))).toEqual([
      'New pattern', 'a', 'b ✓', '-', 'New tab', '-', 'r1', 'r2', 'r3', 'r4', 'r5',
    ]);
    (core.overlays.get().contextMenu!.entries[7] as { onSelect: () => void }).onSelect();
    expect(openRecent).toHaveBeenCalledWith('/home/ann/r2.qlc');
  });
});
