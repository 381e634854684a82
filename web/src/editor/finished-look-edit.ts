// The finished look's one edit, apart from its reading (finished-look.ts): the picture and print
// wiring read the look at start-up, and the chart core's edits load with the editor.
import { extensionEdit } from '../core/edits';
import { FINISHED_LOOK_KEY, readFinishedLook, type FinishedLookPatch } from './finished-look';

/** One undoable step writing the merged record. */
export function setFinishedLook(patch: FinishedLookPatch, label: string) {
  return extensionEdit('setFinishedLook', label, (pattern) => ({ [FINISHED_LOOK_KEY]: { ...readFinishedLook(pattern), ...patch, version: 1 } }));
}
