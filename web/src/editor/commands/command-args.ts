/** Reading the arguments a command of the editor's list is run with. */
import type { CommandArgs } from '../../commands';
import type { EditorController } from '../canvas/controller';

/** A number argument, or null when the record has none or it is not a finite number. */
export function numberArg(args: CommandArgs | undefined, name: string): number | null {
  if (!args || !Object.prototype.hasOwnProperty.call(args, name)) return null;
  const value = args[name];
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/** The colour a palette command acts on: the argument, the focused swatch, the open colour, else the current one. */
export function colorTarget(ctl: EditorController, args?: CommandArgs): number {
  const s = ctl.store.get();
  return numberArg(args, 'key') ?? s.focusedSwatch ?? s.colorOpenKey ?? s.currentKey;
}
