/**
 * The editor's commands in the window's registry while its tab is active:
 * registered in one call (definition order is registration order), every run
 * ends the open merge group first so two commands never become one undo step,
 * and state changes refresh the registry's listeners once per frame.
 */
import type { CommandArgs, CommandRecord, CommandRegistry } from '../../commands';
import { isCommandEnabled } from '../../commands';
import type { EditorController } from '../canvas/controller';
import { waitsForTransactionEnd } from '../squares-notices';

export type EditorRegistry = Pick<CommandRegistry, 'register' | 'get' | 'execute' | 'beforeExecute' | 'notifyStateChanged'>;

export interface BindOptions {
  requestFrame?: (run: () => void) => number;
  cancelFrame?: (handle: number) => void;
}

/** Registers the list; answers the undoing of it all. */
export function bindEditorCommands(ctl: EditorController, registry: EditorRegistry, commands: readonly CommandRecord[], options: BindOptions = {}): () => void {
  const requestFrame = options.requestFrame ?? ((run) => requestAnimationFrame(run));
  const cancelFrame = options.cancelFrame ?? ((handle) => cancelAnimationFrame(handle));
  let frame: number | null = null;
  const refresh = () => {
    if (frame !== null) return;
    frame = requestFrame(() => {
      frame = null;
      registry.notifyStateChanged();
    });
  };
  const unregister = registry.register(commands);
  const stopHook = registry.beforeExecute(() => ctl.doc.endMergeGroup());
  const stopStore = ctl.store.subscribe(refresh);
  // A lifted selection moving changes only where the selection is, at every step of a drag or an arrow:
  // no command's state follows that, and refreshing them all (every menu and bar built again) costs far
  // more than the move, so such a change refreshes nothing; the selection appearing or going still does.
  // Asked by bounds: a moved selection is cut to the chart only when someone needs its squares.
  let selected = ctl.doc.selectionBounds !== null;
  const stopDoc = ctl.doc.subscribe((notices) => {
    // Squares written by a stroke in progress: the stroke's end refreshes once (the history notice).
    if (waitsForTransactionEnd(ctl.doc, notices)) return;
    const now = ctl.doc.selectionBounds !== null;
    const moving = now === selected && ctl.store.get().floating === 'move' && notices.every((n) => n.kind === 'selection');
    selected = now;
    if (!moving) refresh();
  });
  let done = false;
  return () => {
    if (done) return;
    done = true;
    if (frame !== null) cancelFrame(frame);
    frame = null;
    stopStore();
    stopDoc();
    stopHook();
    ctl.doc.endMergeGroup();
    unregister();
  };
}

/**
 * Runs a command from the editor's own buttons and panels: through the
 * registry while it knows the id (so its hooks apply), else the editor's own
 * definition, and only when that is enabled.
 */
export async function runEditorCommand(
  commands: readonly CommandRecord[],
  registry: Pick<CommandRegistry, 'execute'> & Partial<Pick<CommandRegistry, 'get'>> | undefined,
  active: boolean,
  id: string,
  args?: CommandArgs,
): Promise<boolean> {
  if (active && registry?.get?.(id)) return registry.execute(id, args);
  const own = commands.find((c) => c.id === id);
  if (!own || !isCommandEnabled(own)) return false;
  await own.run(args);
  return true;
}
