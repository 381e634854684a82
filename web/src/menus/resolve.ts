// Turns menu source entries into the items drawn, from the registry's state
// at this moment: labels, shortcuts, checks and disabled reasons always
// match the command.
import {
  commandView, isCommandShown, type CommandArgs, type CommandRegistry, type PlatformWord,
} from '../commands';
import { stripMnemonic, type Lookup } from '../strings';
import type { MenuSourceEntry, ResolvedMenuEntry } from './types';

export interface ResolveContext {
  registry: CommandRegistry;
  t: Lookup;
  platform: PlatformWord;
  mode: () => 'simple' | 'advanced';
  /** The mode-aware runner. */
  run: (id: string, args?: CommandArgs) => void;
  /** Context menus may show context-only commands. */
  place: 'menu' | 'context';
}

/** Separators never first, doubled or last; trailing headings go too. */
export function tidySeparators(items: ResolvedMenuEntry[]): ResolvedMenuEntry[] {
  const out: ResolvedMenuEntry[] = [];
  for (const item of items) {
    if (item.type === 'separator' && (out.length === 0 || out[out.length - 1].type === 'separator')) continue;
    out.push(item);
  }
  while (out.length && (out[out.length - 1].type === 'separator' || out[out.length - 1].type === 'heading')) out.pop();
  return out;
}

function hasItems(items: readonly ResolvedMenuEntry[]): boolean {
  return items.some((i) => i.type === 'item' || i.type === 'submenu');
}

/** Whether a command has a place in this menu: registered, shown here, and not advanced in simple mode. */
export function commandShown(id: string, ctx: ResolveContext): boolean {
  const record = ctx.registry.get(id);
  if (!record || !isCommandShown(record, ctx.place)) return false;
  return !(record.advanced && ctx.mode() === 'simple');
}

export function resolveEntries(entries: readonly MenuSourceEntry[], ctx: ResolveContext): ResolvedMenuEntry[] {
  const out: ResolvedMenuEntry[] = [];
  entries.forEach((entry, position) => {
    switch (entry.kind) {
      case 'separator':
        out.push({ type: 'separator', id: `sep${position}` });
        return;
      case 'heading':
        out.push({ type: 'heading', id: `h${position}`, label: entry.label });
        return;
      case 'submenu': {
        const items = resolveEntries(entry.entries, ctx);
        if (!hasItems(items)) return;
        const plain = stripMnemonic(entry.label);
        out.push({
          type: 'submenu', id: `s${position}`, label: plain.text,
          mnemonicIndex: ctx.platform === 'macos' ? -1 : plain.index,
          icon: entry.icon, swatch: entry.swatch, disabled: false, reason: null, items,
        });
        return;
      }
      case 'action': {
        const plain = stripMnemonic(entry.label);
        out.push({
          type: 'item', id: `a${position}`, label: plain.text, mnemonicIndex: ctx.platform === 'macos' ? -1 : plain.index,
          icon: entry.icon, shortcut: null, shortcutSpoken: null, checked: entry.checked,
          disabled: !!entry.disabled, reason: entry.reason ?? null, danger: entry.danger, swatch: entry.swatch,
          note: entry.note, detail: entry.detail, onSelect: entry.onSelect,
        });
        return;
      }
      case 'command': {
        if (!commandShown(entry.id, ctx)) return;
        const record = ctx.registry.get(entry.id)!;
        const view = commandView(record, ctx.t, ctx.platform, entry.labelKey ? { key: entry.labelKey, vars: entry.labelVars } : undefined);
        const disabled = !!entry.disabled || !view.enabled;
        const reason = entry.disabledReasonKey ? ctx.t(entry.disabledReasonKey) : disabled ? view.reason : null;
        out.push({
          type: 'item', id: `${entry.id}#${position}`, label: view.label, mnemonicIndex: view.mnemonicIndex,
          icon: entry.icon ?? view.icon, shortcut: view.shortcut, shortcutSpoken: view.shortcutSpoken,
          checked: record.isChecked ? view.checked : undefined, disabled, reason,
          onSelect: () => ctx.run(entry.id, entry.args), onPreview: entry.onPreview,
        });
        return;
      }
    }
  });
  return tidySeparators(out);
}
