/**
 * The frame round an open text draft's words on the chart, a square clear
 * of them, with a handle at each corner. It only shows where the words' box is: presses pass through to the
 * chart, where a press inside the box drags the draft and one outside places
 * the words; the words field beside it takes the keys.
 */
import type { EditorController } from './controller';
import { usePieceTick } from './piece-tick';
import { frameOnScreen, textFrameBox } from '../text-frame';
import type { FrameCorner } from '../../lettering';
import './text-frame.css';

const CORNERS: readonly FrameCorner[] = ['nw', 'ne', 'se', 'sw'];

export function TextDraftFrame({ ctl }: { ctl: EditorController }) {
  usePieceTick(ctl);
  const box = ctl.store.get().tool === 'text' ? textFrameBox(ctl) : null;
  const frame = box ? frameOnScreen(box, (c, r) => ctl.viewPointOf(c, r)) : null;
  if (!frame) return null;
  return (
    <div
      className="ql-text-frame"
      aria-hidden="true"
      style={{ left: frame.left, top: frame.top, width: frame.right - frame.left, height: frame.bottom - frame.top }}
    >
      {CORNERS.map((corner) => <span key={corner} className={`ql-text-frame__handle ql-text-frame__handle--${corner}`} data-corner={corner} />)}
    </div>
  );
}
