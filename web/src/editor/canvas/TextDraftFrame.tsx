/**
 * The frame round an open text draft's words on the chart, a square clear
 * of them, with a handle at each corner. It only shows where the words' box is: presses pass through to the
 * chart, where a press inside the box drags the draft and one outside places
 * the words; the words field beside it takes the keys. Above the middle of
 * its top edge stands the handle that turns the words.
 */
import { useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import type { EditorController } from './controller';
import { stagePoint, takeHandlePress } from './handle-press';
import { usePieceTick } from './piece-tick';
import { useUiState } from '../react-bindings';
import { degreesText, signedNumberText, TurnDrag, turnHandleAt } from './surroundings';
import { frameOnScreen, textFrameBox, textTurnSession, turnTextByKey } from '../text-frame';
import { textSpecOf } from '../text-place';
import { angleOfTurn, type FrameCorner } from '../../lettering';
import './text-frame.css';
import './piece-overlays.css';

const CORNERS: readonly FrameCorner[] = ['nw', 'ne', 'se', 'sw'];
/** How far the knob stands out above the frame's top edge. */
const STEM_PX = 28;

/** Mounted only while the text tool is chosen, so a stroke with another tool does not render it at every move. */
export function TextDraftFrame({ ctl }: { ctl: EditorController }) {
  const on = useUiState(ctl.store, (s) => s.tool === 'text');
  return on ? <TextDraftFrameShown ctl={ctl} /> : null;
}

function TextDraftFrameShown({ ctl }: { ctl: EditorController }) {
  usePieceTick(ctl);
  const box = ctl.store.get().tool === 'text' ? textFrameBox(ctl) : null;
  const frame = box ? frameOnScreen(box, (c, r) => ctl.viewPointOf(c, r)) : null;
  if (!frame) return null;
  return (
    <>
      <div
        className="ql-text-frame"
        aria-hidden="true"
        style={{ left: frame.left, top: frame.top, width: frame.right - frame.left, height: frame.bottom - frame.top }}
      >
        {CORNERS.map((corner) => <span key={corner} className={`ql-text-frame__handle ql-text-frame__handle--${corner}`} data-corner={corner} />)}
      </div>
      {ctl.canEdit() && <TextTurnHandle ctl={ctl} frame={frame} />}
    </>
  );
}

interface Held { pointerId: number; drag: TurnDrag; session: ReturnType<typeof textTurnSession> | null; angle: number }

/** Turns the words: dragged round the box's centre once moved 4 px (Shift snaps to 15°), or by the arrow keys. */
function TextTurnHandle({ ctl, frame }: { ctl: EditorController; frame: { left: number; top: number; right: number; bottom: number } }) {
  const held = useRef<Held | null>(null);
  const [tag, setTag] = useState<number | null>(null);
  const angle = angleOfTurn(textSpecOf(ctl));
  const corners = [{ x: frame.left, y: frame.top }, { x: frame.right, y: frame.top }, { x: frame.right, y: frame.bottom }, { x: frame.left, y: frame.bottom }];
  const spot = turnHandleAt('text', corners, angle);
  if (!spot) return null;
  const knob = { x: spot.x, y: spot.y - STEM_PX };
  const done = (deg: number) => ctl.announce(ctl.t('editor.turn.wordsDone', { deg: signedNumberText(deg) }));

  const onPointerDown = (ev: PointerEvent<HTMLButtonElement>) => {
    if (!takeHandlePress(ev)) return;
    held.current = { pointerId: ev.pointerId, drag: new TurnDrag(angle, spot.centre, stagePoint(ev)), session: null, angle };
  };
  const onPointerMove = (ev: PointerEvent<HTMLButtonElement>) => {
    const h = held.current;
    if (!h || h.pointerId !== ev.pointerId) return;
    const at = stagePoint(ev);
    if (!h.session) {
      if (!h.drag.farEnough(at.x, at.y)) return;
      h.session = textTurnSession(ctl);
    }
    h.angle = h.drag.move(at.x, at.y, ev.shiftKey);
    setTag(h.angle);
    h.session.to(h.angle);
  };
  const onPointerUp = (ev: PointerEvent<HTMLButtonElement>) => {
    const h = held.current;
    if (!h || h.pointerId !== ev.pointerId) return;
    held.current = null;
    setTag(null);
    if (h.session) done(h.angle);
  };
  const onPointerCancel = (ev: PointerEvent<HTMLButtonElement>) => {
    const h = held.current;
    if (!h || h.pointerId !== ev.pointerId) return;
    held.current = null;
    setTag(null);
    h.session?.cancel();
  };
  const onKeyDown = (ev: KeyboardEvent<HTMLButtonElement>) => {
    if (ev.ctrlKey || ev.metaKey || ev.altKey) return;
    if (!turnTextByKey(ctl, ev.key, ev.shiftKey)) return;
    ev.preventDefault();
    // The handle's arrows turn the words; they must not also move the draft.
    ev.stopPropagation();
    done(angleOfTurn(textSpecOf(ctl)));
  };

  return (
    <div className="ql-turn" style={{ left: spot.x, top: spot.y }}>
      <span className="ql-turn__stem" aria-hidden="true" style={{ height: STEM_PX }} />
      <button
        type="button"
        className="ql-turn__knob"
        style={{ left: knob.x - spot.x, top: knob.y - spot.y }}
        aria-label={ctl.t('text.turn.name', { deg: degreesText(angle) })}
        title={ctl.t('editor.turn.wordsTip')}
        data-keys="local"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerCancel}
        onKeyDown={onKeyDown}
      >
        ⟳
      </button>
      {tag !== null && (
        <span className="ql-turn__tag" style={{ left: knob.x - spot.x, top: knob.y - spot.y }} aria-hidden="true">
          {ctl.t('editor.turn.tag', { deg: signedNumberText(tag) })}
        </span>
      )}
    </div>
  );
}
