// The native application menu, offered only where the system has one (macOS);
// elsewhere the interface draws its menu bar inside the window.
import type { Transport } from './transport';

export type MenuItem =
  | { kind: 'native'; item: string; text?: string }
  | { kind: 'submenu'; id: string; text: string; enabled: boolean; items: MenuItem[] }
  | {
      kind?: 'command';
      id: string;
      text: string;
      enabled: boolean;
      checked?: boolean;
      accelerator?: string | null;
      action: () => void;
    };

export type SetAppMenu = (items: MenuItem[]) => Promise<void>;

export const MENU_EVENT = 'menu-event';

export function createSetAppMenu(t: Transport): SetAppMenu {
  let chain: Promise<unknown> = Promise.resolve();
  let installed: number | null = null;
  let actions = new Map<string, () => void>();
  t.listen<{ id?: unknown }>(MENU_EVENT, (p) => {
    if (typeof p?.id === 'string') actions.get(p.id)?.();
  });

  const convert = (items: MenuItem[], into: Map<string, () => void>): unknown[] =>
    items.map((item) => {
      if (item.kind === 'native') return { item: item.item, text: item.text };
      if (item.kind === 'submenu') {
        return { id: item.id, text: item.text, enabled: item.enabled, items: convert(item.items, into) };
      }
      into.set(item.id, item.action);
      return {
        id: item.id,
        text: item.text,
        enabled: item.enabled,
        accelerator: item.accelerator ?? null,
        ...(item.checked !== undefined ? { checked: item.checked } : {}),
      };
    });

  const install = async (items: MenuItem[]) => {
    const nextActions = new Map<string, () => void>();
    const rid = await t.invoke<number>('plugin:menu|new', { items: convert(items, nextActions) });
    try {
      await t.invoke('plugin:menu|set_as_app_menu', { rid });
    } catch (failure) {
      await t.invoke('plugin:resources|close', { rid }).catch(() => undefined);
      throw failure;
    }
    if (installed !== null) await t.invoke('plugin:resources|close', { rid: installed }).catch(() => undefined);
    installed = rid;
    actions = nextActions;
    for (const [id, op] of [
      ['window', 'plugin:menu|set_as_windows_menu_for_nsapp'],
      ['help', 'plugin:menu|set_as_help_menu_for_nsapp'],
    ] as const) {
      try {
        const sub = await t.invoke<number | null>('plugin:menu|get', { rid, id });
        if (typeof sub === 'number') {
          await t.invoke(op, { rid: sub }).catch(() => undefined);
          await t.invoke('plugin:resources|close', { rid: sub }).catch(() => undefined);
        }
      } catch {
        // The Window and Help menus are a nicety.
      }
    }
  };

  return (items) => {
    const run = chain.then(() => install(items));
    chain = run.catch(() => undefined);
    return run;
  };
}
