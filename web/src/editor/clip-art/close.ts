// Closing the clip-art dialog, shared by its sources.
import type { EditorController } from '../canvas/controller';

/** Closes the dialog and gives the chart the keyboard again. */
export function closeClipArt(ctl: EditorController): void {
  ctl.store.set({ clipArtOpen: false, clipArtSource: 'free' });
  setTimeout(() => ctl.menuReturnFocus?.focus({ preventScroll: true }), 0);
}
