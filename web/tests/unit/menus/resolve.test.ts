// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { CommandRegistry, type CommandRecord } from '../../../src/commands';
import {
  buildAppMenus, letterTarget, nextIndex, placeMenu, resolveEntries, shortcutSections,
  type AppMenuContext, type MenuSourceEntry, type ResolvedMenuEntry,
} from '../../../src/menus';
import { SettingsStore } from '../../../src/settings';
import { createLookup, shellStrings } from '../../../src/strings';
import { MemoryStorage } from '../helpers/memory-storage';

const t = createLookup({ ...shellStrings, 'x.label': 'E&xample', 'x.other': 'Other {n}', 'x.reason': 'Because' });

async function context(records: Partial<CommandRecord>[], mode: 'simple' | 'advanced' = 'advanced', place: 'menu' | 'context' = 'context') {
  const registry = new CommandRegistry();
  registry.register(records.map((r) => ({ labelKey: 'x.label', run: () => undefined, ...r }) as CommandRecord));
  const run = vi.fn();
  const settings = await SettingsStore.load(new MemoryStorage(), 'en-US');
  const ctx: AppMenuContext = {
    registry, t, platform: 'linux', mode: () => mode, run, place, settings,
    zoomPercent: () => 100, hasChart: () => true, textHooks: { t, toast: vi.fn() },
  };
  return { ctx, run, registry, settings };
}

const shape = (items: readonly ResolvedMenuEntry[]): string[] =>
  items.map((i) => (i.type === 'separator' ? '-' : i.type === 'heading' ? `#${i.label}` : i.type === 'submenu' ? `>${i.label}` : i.id));

describe('resolving menu entries', () => {
  it('keeps separators from the ends and from doubling, drops empty submenus and trailing headings', async () => {
    const { ctx } = await context([{ id: 'a' }, { id: 'b' }]);
    const entries: MenuSourceEntry[] = [
      { kind: 'separator' }, { kind: 'command', id: 'a' }, { kind: 'separator' }, { kind: 'command', id: 'missing' },
      { kind: 'separator' }, { kind: 'submenu', label: 'Empty', entries: [{ kind: 'separator' }, { kind: 'heading', label: 'H' }] },
      { kind: 'command', id: 'b' }, { kind: 'separator' }, { kind: 'heading', label: 'Tail' },
    ];
    expect(shape(resolveEntries(entries, ctx))).toEqual(['a#1', '-', 'b#6']);
  });

  it('skips hidden, invisible and advanced commands in simple mode; context-only only in context menus', async () => {
    const records = [
      { id: 'hidden', hidden: true }, { id: 'invisible', isVisible: () => false }, { id: 'throws', isVisible: () => { throw new Error('x'); } },
      { id: 'adv', advanced: true }, { id: 'ctx', contextOnly: true }, { id: 'plain' },
    ];
    const entries = records.map((r) => ({ kind: 'command' as const, id: r.id! }));
    expect(shape(resolveEntries(entries, (await context(records, 'simple', 'context')).ctx))).toEqual(['ctx#4', 'plain#5']);
    expect(shape(resolveEntries(entries, (await context(records, 'advanced', 'menu')).ctx))).toEqual(['adv#3', 'plain#5']);
  });

  it('takes label, mnemonic, shortcut, check and reason from the command, or the entry\'s overrides', async () => {
    const { ctx, run } = await context([
      { id: 'a', shortcuts: [{ key: 's', mod: true }], isChecked: () => true },
      { id: 'b', isEnabled: () => false, disabledReasonKey: () => 'x.reason' },
    ]);
    const [a, b, c] = resolveEntries(
      [{ kind: 'command', id: 'a', args: { n: 1 } }, { kind: 'command', id: 'b' }, { kind: 'command', id: 'a', labelKey: 'x.other', labelVars: { n: 2 }, disabled: true, disabledReasonKey: 'x.reason' }],
      ctx,
    ) as Extract<ResolvedMenuEntry, { type: 'item' }>[];
    expect([a.label, a.mnemonicIndex, a.shortcut, a.checked, a.disabled]).toEqual(['Example', 1, 'Ctrl+S', true, false]);
    expect([b.disabled, b.reason, b.checked]).toEqual([true, 'Because', undefined]);
    expect([c.label, c.disabled, c.reason]).toEqual(['Other 2', true, 'Because']);
    a.onSelect();
    expect(run).toHaveBeenCalledWith('a', { n: 1 });
  });
});

describe('application menus', () => {
  it('lists only registered commands, drops empty menus and adds the advanced hint in simple mode', async () => {
    const { ctx, settings } = await context(
      [{ id: 'help.center' }, { id: 'help.shortcuts' }, { id: 'app.commandPalette' }, { id: 'mode.toggle' }, { id: 'tool.draw' }, { id: 'tool.mirror', advanced: true }],
      'simple', 'menu',
    );
    const menus = buildAppMenus(ctx, null);
    expect(menus.map((m) => [m.menuId, m.label, m.mnemonic])).toEqual([['tools', 'Tools', 't'], ['view', 'View', 'v'], ['help', 'Help', 'h']]);
    expect(shape(menus[0].items)).toEqual(['tool.draw#0', '-', 'a24']);
    const hint = menus[0].items[2] as Extract<ResolvedMenuEntry, { type: 'item' }>;
    expect(hint.label).toBe('Turn on Advanced mode for more tools…');
    hint.onSelect();
    expect(settings.get().mode).toEqual({ value: 'advanced', touched: true });
    expect(shape(menus[2].items)).toEqual(['help.center#0', 'help.shortcuts#2', 'app.commandPalette#3']);
  });

  it('gives a text field its own clipboard items and offers zoom presets only with view.setZoom', async () => {
    const { ctx, run } = await context([{ id: 'view.setZoom' }], 'advanced', 'menu');
    const field = document.createElement('input');
    const edit = buildAppMenus(ctx, field).find((m) => m.menuId === 'edit')!;
    expect(edit.items.filter((i) => i.type === 'item').map((i) => (i as { label: string }).label)).toEqual(['Undo', 'Redo', 'Cut', 'Copy', 'Paste', 'Select all']);
    expect(buildAppMenus(ctx, null).some((m) => m.menuId === 'edit')).toBe(false);
    const view = buildAppMenus(ctx, null).find((m) => m.menuId === 'view')!;
    const presets = view.items[0] as Extract<ResolvedMenuEntry, { type: 'submenu' }>;
    expect(presets.label).toBe('Zoom presets');
    const items = presets.items as Extract<ResolvedMenuEntry, { type: 'item' }>[];
    expect(items.map((i) => i.label).slice(0, 3)).toEqual(['10%', '25%', '33%']);
    expect(items.filter((i) => i.checked).map((i) => i.label)).toEqual(['100%']);
    items[1].onSelect();
    expect(run).toHaveBeenCalledWith('view.setZoom', { percent: 25 });
  });

  it('lists the user templates and recent charts in the File menu, and explains an empty recent list', async () => {
    const { ctx } = await context([{ id: 'file.newChart' }, { id: 'file.open' }], 'advanced', 'menu');
    const openTemplate = vi.fn();
    const openRecent = vi.fn();
    const recents = Array.from({ length: 12 }, (_, i) => ({ name: `Chart ${i}`, path: `/c/${i}.qlc` }));
    const file = (extra: Partial<AppMenuContext>) => buildAppMenus({ ...ctx, ...extra }, null).find((m) => m.menuId === 'file')!;
    const menu = file({ ownedTemplates: () => [{ id: 'crib', name: 'Baby blanket' }], openTemplate, recentCharts: () => recents, openRecent });
    expect(shape(menu.items)).toEqual(['file.newChart#0', '>New from your template', 'file.open#6', '>Open recent']);
    const [tpl] = (menu.items[1] as Extract<ResolvedMenuEntry, { type: 'submenu' }>).items as Extract<ResolvedMenuEntry, { type: 'item' }>[];
    expect(tpl.label).toBe('Baby blanket…');
    tpl.onSelect();
    expect(openTemplate).toHaveBeenCalledWith('crib');
    const recent = (menu.items[3] as Extract<ResolvedMenuEntry, { type: 'submenu' }>).items as Extract<ResolvedMenuEntry, { type: 'item' }>[];
    expect(recent.map((i) => i.label)).toEqual(recents.slice(0, 10).map((r) => r.name));
    recent[9].onSelect();
    expect(openRecent).toHaveBeenCalledWith('/c/9.qlc');

    const bare = file({ ownedTemplates: () => [], openTemplate, recentCharts: () => [], openRecent });
    expect(shape(bare.items)).toEqual(['file.newChart#0', 'file.open#5', 'a7']);
    const none = bare.items[2] as Extract<ResolvedMenuEntry, { type: 'item' }>;
    expect([none.label, none.disabled, none.reason]).toEqual(['Open recent', true, 'Open or save a pattern to see it here.']);
  });

  it('lists shortcuts by menu, then the other commands, leaving out empty sections', async () => {
    const { registry } = await context([
      { id: 'help.center', shortcuts: [{ key: 'F1' }] }, { id: 'help.about' },
      { id: 'app.nextRegion', shortcuts: [{ key: 'F6' }] }, { id: 'win.only', shortcuts: [{ key: 'F4', ctrl: true, platforms: ['windows'] }] },
    ]);
    expect(shortcutSections(registry, t, 'linux').map((s) => [s.title, s.rows.map((r) => r.shortcut)])).toEqual([
      ['Help', ['F1']], ['Commands', ['F6']],
    ]);
  });
});

describe('menu keyboard helpers', () => {
  const item = (label: string, mnemonicIndex: number, disabled = false): ResolvedMenuEntry => ({
    type: 'item', id: label, label, mnemonicIndex, shortcut: null, shortcutSpoken: null, disabled, reason: null, onSelect: () => undefined,
  });
  const items = [item('Save', 0), { type: 'separator', id: 's' } as const, item('Save as', 5), item('Send', 0, true), item('Settings', 6), item('Share', 1)];
  it('moves past separators and disabled items, wrapping', () => {
    expect(nextIndex(items, 0, 1)).toBe(2);
    expect(nextIndex(items, 2, 1)).toBe(4);
    expect(nextIndex(items, 5, 1)).toBe(0);
    expect(nextIndex(items, 0, -1)).toBe(5);
  });
  it('chooses the only item with a mnemonic, else moves to the next label starting with the letter', () => {
    expect(letterTarget(items, -1, 'a')).toEqual({ choose: true, index: 2 });
    expect(letterTarget(items, -1, 'g')).toEqual({ choose: true, index: 4 });
    expect(letterTarget(items, -1, 'h')).toEqual({ choose: true, index: 5 });
    expect(letterTarget(items, 0, 'S')).toEqual({ choose: true, index: 0 });
    expect(letterTarget(items, 0, 'x')).toBeNull();
  });
  it('places menus inside the window', () => {
    const win = { width: 800, height: 600 };
    expect(placeMenu({ kind: 'point', x: 790, y: 590 }, { width: 200, height: 100 }, win)).toEqual({ left: 590, top: 490 });
    expect(placeMenu({ kind: 'below', rect: { left: 10, top: 560, bottom: 580 } }, { width: 200, height: 100 }, win)).toEqual({ left: 10, top: 456 });
    expect(placeMenu({ kind: 'beside', rect: { left: 650, right: 780, top: 100 } }, { width: 200, height: 100 }, win)).toEqual({ left: 450, top: 96 });
    expect(placeMenu({ kind: 'point', x: 10, y: 10 }, { width: 900, height: 700 }, win)).toEqual({ left: 4, top: 4 });
  });
});
