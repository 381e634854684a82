// What a command is: a named action with its label, shortcuts and state.
import type { MessageVars } from '../strings';

export type PlatformWord = 'macos' | 'windows' | 'linux';

export interface Shortcut {
  /** A single character, a digit, a punctuation key or a key name ("F2", "Tab", "ArrowLeft", "Space"). */
  key: string;
  /** Command on macOS, Control elsewhere. */
  mod?: boolean;
  /** The Control key itself. */
  ctrl?: boolean;
  shift?: boolean;
  alt?: boolean;
  platforms?: readonly PlatformWord[];
}

export type CommandGroup = 'file' | 'edit' | 'view' | 'chart' | 'palette' | 'tool' | 'instructions' | 'app' | 'help';

export type CommandArgs = Record<string, unknown>;

export interface DynamicLabel {
  key: string;
  vars?: MessageVars;
}

export interface CommandRecord {
  id: string;
  labelKey: string;
  dynamicLabel?: () => DynamicLabel | null | undefined;
  hintKey?: string;
  group?: CommandGroup;
  icon?: string;
  shortcuts?: readonly Shortcut[];
  keywords?: readonly string[];
  contexts?: readonly string[];
  contextOnly?: boolean;
  hidden?: boolean;
  isVisible?: () => boolean;
  isEnabled?: () => boolean;
  disabledReasonKey?: () => string | null;
  isChecked?: () => boolean;
  advanced?: boolean;
  repeat?: boolean;
  run: (args?: CommandArgs) => unknown;
}
