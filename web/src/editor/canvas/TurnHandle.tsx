/**
 * The handle that turns a pasted piece to any angle: dragged round the
 * piece's centre (Shift snaps to 15°), tapped for a quarter turn right, or
 * turned a degree at a time with the arrow keys.
 */
import { useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import type { EditorController } from './controller';
import { stagePoint, takeHandlePress } from './handle-press';
import { usePieceTick } from './piece-tick';
import { signedNumberText, TurnDrag, turnKeyStep } from './surroundings';
import { pieceOf } from '../tools/floats';
import { beginTurn, cancelTurn, endTurn, nudgeTurn, turnTo } from '../tools/pieces';
import './piece-overlays.css';

/** How far the knob stands out from the middle of the piece's top edge. */
const STEM_PX = 28;

interface Held {
  pointerId: number;
  drag: TurnDrag;
  turning: boolean;
  angle: number;
  frameQueued: boolean;
}

export function TurnHandle({ ctl, run }: { ctl: EditorController; run: (id: string) => void }) {
  usePieceTick(ctl);
  const held = useRef<Held | null>(null);
  const [tag, setTag] = useState<number | null>(null);
  const spot = ctl.turnHandle();
  const piece = pieceOf(ctl);
  if (!spot || !piece) return null;

  const rad = (spot.lean * Math.PI) / 180;
  const knob = { x: spot.x + Math.sin(rad) * STEM_PX, y: spot.y - Math.cos(rad) * STEM_PX };
  // The angle is applied at most once per animation frame; the tag follows every move.
  const apply = (h: Held) => {
    if (h.frameQueued) return;
    h.frameQueued = true;
    requestAnimationFrame(() => {
      h.frameQueued = false;
      if (held.current === h && h.turning) turnTo(ctl, h.angle);
    });
  };
  const quarterRight = () => run('edit.rotateRight');

  const onPointerDown = (ev: PointerEvent<HTMLButtonElement>) => {
    if (!takeHandlePress(ev)) return;
    held.current = { pointerId: ev.pointerId, drag: new TurnDrag(spot.angle, spot.centre, stagePoint(ev)), turning: false, angle: spot.angle, frameQueued: false };
  };
  const onPointerMove = (ev: PointerEvent<HTMLButtonElement>) => {
    const h = held.current;
    if (!h || h.pointerId !== ev.pointerId) return;
    const at = stagePoint(ev);
    if (!h.turning) {
      if (!h.drag.farEnough(at.x, at.y)) return;
      // Starting can be refused (editing blocked): the drag is abandoned.
      if (!ctl.canEdit()) {
        ctl.blockedEdit();
        held.current = null;
        return;
      }
      beginTurn(ctl);
      h.turning = true;
    }
    h.angle = h.drag.move(at.x, at.y, ev.shiftKey);
    setTag(h.angle);
    apply(h);
  };
  const onPointerUp = (ev: PointerEvent<HTMLButtonElement>) => {
    const h = held.current;
    if (!h || h.pointerId !== ev.pointerId) return;
    held.current = null;
    setTag(null);
    if (h.turning) {
      turnTo(ctl, h.angle);
      endTurn(ctl);
    } else {
      quarterRight();
    }
  };
  const onPointerCancel = (ev: PointerEvent<HTMLButtonElement>) => {
    const h = held.current;
    if (!h || h.pointerId !== ev.pointerId) return;
    held.current = null;
    setTag(null);
    if (h.turning) cancelTurn(ctl);
  };
  const onKeyDown = (ev: KeyboardEvent<HTMLButtonElement>) => {
    const step = turnKeyStep(ev.key, ev.shiftKey);
    if (step === 0 || ev.ctrlKey || ev.metaKey || ev.altKey) return;
    ev.preventDefault();
    // The handle's arrows turn the piece; they must not also move it.
    ev.stopPropagation();
    nudgeTurn(ctl, step);
  };

  return (
    <div className="ql-turn" style={{ left: spot.x, top: spot.y }}>
      <span className="ql-turn__stem" aria-hidden="true" style={{ height: STEM_PX, transform: `rotate(${spot.lean}deg)` }} />
      <button
        type="button"
        className="ql-turn__knob"
        style={{ left: knob.x - spot.x, top: knob.y - spot.y }}
        aria-label={ctl.t('editor.turn.pieceName', { name: piece.name })}
        title={ctl.t('editor.turn.pieceTip')}
        data-keys="local"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerCancel}
        onKeyDown={onKeyDown}
        // A press from the keyboard (no pointer) turns a quarter right; a pointer's tap is handled on release.
        onClick={(ev) => { if (ev.detail === 0) quarterRight(); }}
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
