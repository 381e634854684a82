// Menu source entries (what menus are made of) and the resolved items drawn.
import type { CommandArgs } from '../commands';
import type { MessageVars } from '../strings';

export type MenuSourceEntry =
  | {
      kind: 'command';
      id: string;
      labelKey?: string;
      labelVars?: MessageVars;
      args?: CommandArgs;
      disabled?: boolean;
      disabledReasonKey?: string;
      onPreview?: (active: boolean) => void;
      icon?: string;
    }
  | { kind: 'separator' }
  | { kind: 'heading'; label: string }
  | { kind: 'submenu'; label: string; entries: readonly MenuSourceEntry[]; icon?: string; swatch?: string }
  | {
      kind: 'action';
      label: string;
      onSelect: () => void;
      disabled?: boolean;
      reason?: string | null;
      danger?: boolean;
      icon?: string;
      swatch?: string;
      note?: string;
      detail?: string;
      /** A check state makes it a checkbox item. */
      checked?: boolean;
    };

export interface MenuItem {
  type: 'item';
  id: string;
  label: string;
  mnemonicIndex: number;
  icon?: string;
  shortcut: string | null;
  shortcutSpoken: string | null;
  /** undefined for items that cannot be checked. */
  checked?: boolean;
  disabled: boolean;
  reason: string | null;
  danger?: boolean;
  swatch?: string;
  note?: string;
  detail?: string;
  onSelect: () => void;
  onPreview?: (active: boolean) => void;
}

export interface MenuSubmenu {
  type: 'submenu';
  id: string;
  label: string;
  mnemonicIndex: number;
  icon?: string;
  swatch?: string;
  disabled: boolean;
  reason: string | null;
  items: readonly ResolvedMenuEntry[];
}

export type ResolvedMenuEntry =
  | MenuItem
  | MenuSubmenu
  | { type: 'separator'; id: string }
  | { type: 'heading'; id: string; label: string };

/** A top-level application menu. */
export interface AppMenu extends MenuSubmenu {
  menuId: string;
  mnemonic: string | null;
}
