// One clipboard of chart areas for all the chart views of a program run, so
// an area copied in one chart pastes into another. Kept per owner (the app
// core), never in a module-wide variable of its own.
import { memoryClipboard, type ClipboardHolder } from '../editor/canvas/clipboard-holder';

const holders = new WeakMap<object, ClipboardHolder>();

export function chartClipboardFor(owner: object): ClipboardHolder {
  let holder = holders.get(owner);
  if (!holder) {
    holder = memoryClipboard();
    holders.set(owner, holder);
  }
  return holder;
}
