// How a command looks in menus, the palette and the shortcuts list, read
// from the registry's current state each time.
import { stripMnemonic, type Lookup, type MessageVars } from '../strings';
import { disabledReasonOf, isCommandChecked, isCommandEnabled } from './registry';
import { formatShortcut, shortcutFor, spokenShortcut } from './shortcuts';
import type { CommandRecord, PlatformWord } from './types';

export interface CommandView {
  id: string;
  label: string;
  /** Position of the mnemonic letter in `label`, or -1 (always -1 on macOS). */
  mnemonicIndex: number;
  mnemonic: string | null;
  hint: string | null;
  shortcut: string | null;
  shortcutSpoken: string | null;
  enabled: boolean;
  checked: boolean;
  reason: string | null;
  advanced: boolean;
  icon: string | undefined;
}

/** The label key and variables in force: the override, else the dynamic label, else the record's. */
export function labelOf(record: CommandRecord, t: Lookup, override?: { key: string; vars?: MessageVars }): string {
  if (override) return t(override.key, override.vars);
  if (record.dynamicLabel) {
    try {
      const dynamic = record.dynamicLabel();
      if (dynamic && typeof dynamic.key === 'string') return t(dynamic.key, dynamic.vars);
    } catch {
      // A failing dynamic label falls back to the plain one.
    }
  }
  return t(record.labelKey);
}

/** The label as plain text, without its mnemonic marker. */
export function plainLabelOf(record: CommandRecord, t: Lookup): string {
  return stripMnemonic(labelOf(record, t)).text;
}

export function commandView(
  record: CommandRecord,
  t: Lookup,
  platform: PlatformWord,
  override?: { key: string; vars?: MessageVars },
): CommandView {
  const plain = stripMnemonic(labelOf(record, t, override));
  const shortcut = shortcutFor(record, platform);
  const enabled = isCommandEnabled(record);
  const reasonKey = enabled ? null : disabledReasonOf(record);
  return {
    id: record.id,
    label: plain.text,
    mnemonicIndex: platform === 'macos' ? -1 : plain.index,
    mnemonic: platform === 'macos' ? null : plain.letter,
    hint: record.hintKey ? t(record.hintKey) : null,
    shortcut: shortcut ? formatShortcut(shortcut, platform) : null,
    shortcutSpoken: shortcut ? spokenShortcut(shortcut, platform) : null,
    enabled,
    checked: isCommandChecked(record),
    reason: reasonKey ? t(reasonKey) : null,
    advanced: record.advanced === true,
    icon: record.icon,
  };
}

/** Shown unless hidden, context-only outside a context menu, or not visible now. */
export function isCommandShown(record: CommandRecord, place: 'menu' | 'context' | 'palette' = 'menu'): boolean {
  if (record.hidden) return false;
  if (record.contextOnly && place !== 'context') return false;
  if (!record.isVisible) return true;
  try {
    return record.isVisible() !== false;
  } catch {
    return false;
  }
}
