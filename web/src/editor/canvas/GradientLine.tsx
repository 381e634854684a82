/**
 * The gradient line over the chart while a gradient layer is edited: round
 * handles at its ends, a dot per colour stop and a diamond per gap. Drags
 * preview each frame and write the layer once on release; each part also
 * answers the keyboard (arrows move, Delete removes a stop, Escape clears).
 */
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import type { EditorController } from './controller';
import { usePieceTick } from './piece-tick';
import { useUiState } from '../react-bindings';
import { draftOf, editingRecord } from '../tools/gradient';
import {
  addLineStop, dragLineMidpoint, dragLineStop, lineGeometry, moveLineEnd, openEditorOnStop, projectOnLine, removeSelectedStop, selectLineStop,
  type LineGeometry,
} from '../tools/gradient-line';
import type { GradientRecord } from '../../core';
import './gradient-line.css';

type Part = { kind: 'end'; which: 'start' | 'end' } | { kind: 'stop'; index: number } | { kind: 'mid'; gap: number };
interface Held { pointerId: number; part: Part; base: GradientRecord; x: number; y: number; moved: boolean; queued: boolean }

/** A press moving no further than this (px) on the line is a click that adds a stop. */
const CLICK_PX = 4;
/** How far the stops' track runs beside the line (px). */
const TRACK_PX = 16;
const rgbCss = (c: { r: number; g: number; b: number }) => `rgb(${c.r}, ${c.g}, ${c.b})`;

/**
 * Mounted only while the gradient tool is chosen: the line follows every change
 * of the view and the chart, and left mounted it would render again for each
 * move of an unrelated stroke.
 */
export function GradientLine({ ctl }: { ctl: EditorController }) {
  const on = useUiState(ctl.store, (s) => s.tool === 'gradient');
  return on ? <GradientLineShown ctl={ctl} /> : null;
}

function GradientLineShown({ ctl }: { ctl: EditorController }) {
  usePieceTick(ctl);
  const root = useRef<HTMLDivElement | null>(null);
  const held = useRef<Held | null>(null);
  const [origin, setOrigin] = useState({ x: 0, y: 0 });
  useEffect(() => () => {
    held.current = null;
  }, []);
  const s = ctl.store.get();
  const geo = s.tool === 'gradient' ? lineGeometry(ctl) : null;
  useLayoutEffect(() => {
    const box = root.current?.getBoundingClientRect();
    if (box && (box.left !== origin.x || box.top !== origin.y)) setOrigin({ x: box.left, y: box.top });
  });
  if (!geo) return null;
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const local = (p: { x: number; y: number }) => ({ left: p.x - origin.x, top: p.y - origin.y });
  const selected = s.gradientLineSelectedStop;

  const apply = (h: Held, x: number, y: number, live: boolean) => {
    const now = lineGeometry(ctl);
    if (!now) return;
    const line: Pick<LineGeometry, 'start' | 'end'> = now;
    if (h.part.kind === 'end') {
      const hit = ctl.renderer?.cellAtClientPoint(x, y, { clamp: true });
      if (hit) moveLineEnd(ctl, h.part.which, { col: hit.col, row: hit.row }, live);
    } else if (h.part.kind === 'stop') {
      const { p, off } = projectOnLine(line, x, y);
      dragLineStop(ctl, h.base, h.part.index, p, off, live);
    } else {
      dragLineMidpoint(ctl, h.base, h.part.gap, projectOnLine(line, x, y).p, live);
    }
  };
  // The drag is followed on the window: a stop dragged off the line may lose its element mid-drag.
  const down = (part: Part) => (ev: PointerEvent<HTMLElement>) => {
    if (ev.button !== 0) return;
    ev.preventDefault();
    ev.stopPropagation();
    if (part.kind === 'stop') selectLineStop(ctl, part.index);
    held.current = { pointerId: ev.pointerId, part, base: structuredClone(draftOf(ctl)), x: ev.clientX, y: ev.clientY, moved: false, queued: false };
    ev.currentTarget.focus?.();
    const stop = () => {
      window.removeEventListener('pointermove', move, true);
      window.removeEventListener('pointerup', onUp, true);
      window.removeEventListener('pointercancel', onCancel, true);
    };
    const onUp = (e: globalThis.PointerEvent) => {
      if (e.pointerId !== ev.pointerId) return;
      stop();
      up(e);
    };
    const onCancel = (e: globalThis.PointerEvent) => {
      if (e.pointerId !== ev.pointerId) return;
      stop();
      cancel();
    };
    window.addEventListener('pointermove', move, true);
    window.addEventListener('pointerup', onUp, true);
    window.addEventListener('pointercancel', onCancel, true);
  };
  const move = (ev: globalThis.PointerEvent) => {
    const h = held.current;
    if (!h || h.pointerId !== ev.pointerId) return;
    if (!h.moved && Math.hypot(ev.clientX - h.x, ev.clientY - h.y) <= CLICK_PX) return;
    h.moved = true;
    h.x = ev.clientX;
    h.y = ev.clientY;
    // The preview is redrawn at most once per frame.
    if (h.queued) return;
    h.queued = true;
    requestAnimationFrame(() => {
      h.queued = false;
      if (held.current === h) apply(h, h.x, h.y, true);
    });
  };
  const up = (ev: globalThis.PointerEvent) => {
    const h = held.current;
    if (!h || h.pointerId !== ev.pointerId) return;
    held.current = null;
    if (h.moved) apply(h, ev.clientX, ev.clientY, false);
  };
  const cancel = () => {
    const h = held.current;
    held.current = null;
    if (h?.moved && editingRecord(ctl)) {
      // Back to the record as it was: the draft and the preview drop the drag.
      ctl.store.set({ gradientDraft: h.base });
      ctl.renderer?.setGhost(null);
    }
  };
  const keys = (part: Part) => (ev: KeyboardEvent<HTMLElement>) => {
    const step = ev.key === 'ArrowLeft' || ev.key === 'ArrowUp' ? -1 : ev.key === 'ArrowRight' || ev.key === 'ArrowDown' ? 1 : 0;
    const editing = editingRecord(ctl);
    if (!editing) return;
    if (ev.key === 'Escape') selectLineStop(ctl, null);
    else if ((ev.key === 'Delete' || ev.key === 'Backspace') && part.kind === 'stop') {
      selectLineStop(ctl, part.index);
      removeSelectedStop(ctl);
    } else if (step && part.kind === 'end') {
      const sq = editing.record[part.which];
      const horizontal = ev.key === 'ArrowLeft' || ev.key === 'ArrowRight';
      moveLineEnd(ctl, part.which, { col: sq.col + (horizontal ? step : 0), row: sq.row + (horizontal ? 0 : step) }, false);
    } else if (step && part.kind === 'stop') {
      const at = geo.stops[part.index];
      if (!at) return;
      const { p } = projectOnLine(geo, at.x, at.y);
      dragLineStop(ctl, draftOf(ctl), part.index, p + step * 0.01, 0, false);
    } else if (step && part.kind === 'mid') {
      const at = geo.midpoints[part.gap];
      if (!at) return;
      dragLineMidpoint(ctl, draftOf(ctl), part.gap, projectOnLine(geo, at.x, at.y).p + step * 0.01, false);
    } else return;
    ev.preventDefault();
    ev.stopPropagation();
  };
  const common = (part: Part) => ({ onPointerDown: down(part), onKeyDown: keys(part) });

  // The bare line: a press there that does not move adds a stop.
  const lineDown = (ev: PointerEvent<SVGLineElement>) => {
    if (ev.button !== 0) return;
    ev.preventDefault();
    ev.stopPropagation();
    held.current = null;
    const x = ev.clientX, y = ev.clientY, id = ev.pointerId;
    const onUp = (upEv: globalThis.PointerEvent) => {
      if (upEv.pointerId !== id) return;
      window.removeEventListener('pointerup', onUp, true);
      if (Math.hypot(upEv.clientX - x, upEv.clientY - y) > CLICK_PX) return;
      const now = lineGeometry(ctl);
      const index = now ? addLineStop(ctl, projectOnLine(now, x, y).p) : null;
      // The new stop takes the focus, so Delete or the arrows act on it at once.
      if (index !== null) requestAnimationFrame(() => root.current?.querySelector<HTMLElement>(`[data-part="stop-${index}"]`)?.focus());
    };
    window.addEventListener('pointerup', onUp, true);
  };
  const a = local(geo.start), b = local(geo.end);
  const turn = (Math.atan2(b.top - a.top, b.left - a.left) * 180) / Math.PI;
  // Stops and diamonds ride a track beside the line, so the end handles stay free to grab.
  const len = Math.hypot(b.left - a.left, b.top - a.top) || 1;
  let nx = -(b.top - a.top) / len, ny = (b.left - a.left) / len;
  if (ny < 0 || (ny === 0 && nx < 0)) [nx, ny] = [-nx, -ny];
  const track = (p: { x: number; y: number }) => ({ left: p.x - origin.x + nx * TRACK_PX, top: p.y - origin.y + ny * TRACK_PX });
  return (
    <div ref={root} className="ql-gradient-line" role="group" aria-label={t('gradient.line.label')} title={t('gradient.line.help')}>
      <svg className="ql-gradient-line__svg" aria-hidden="true">
        <line className="ql-gradient-line__shade" x1={a.left} y1={a.top} x2={b.left} y2={b.top} />
        <line className="ql-gradient-line__stroke" x1={a.left} y1={a.top} x2={b.left} y2={b.top} />
        <line className="ql-gradient-line__track" x1={a.left + nx * TRACK_PX} y1={a.top + ny * TRACK_PX} x2={b.left + nx * TRACK_PX} y2={b.top + ny * TRACK_PX} />
        <line className="ql-gradient-line__hit" data-part="line" x1={a.left} y1={a.top} x2={b.left} y2={b.top} onPointerDown={lineDown} />
      </svg>
      {(['start', 'end'] as const).map((which) => (
        <button
          key={which} type="button" className="ql-gradient-line__end" data-part={which} aria-label={t(`gradient.line.${which}`)}
          style={local(which === 'start' ? geo.start : geo.end)} {...common({ kind: 'end', which })}
        />
      ))}
      {geo.midpoints.map((m) => (
        <button
          key={`m${m.gap}`} type="button" className="ql-gradient-line__mid" data-part={`mid-${m.gap}`}
          aria-label={t('gradient.editor.midpoint', { n: m.gap + 1, position: Math.round((draftOf(ctl).midpoints?.[m.gap]?.location ?? 0.5) * 100) })}
          style={{ ...track(m), transform: `translate(-50%, -50%) rotate(${turn + 45}deg)` }} {...common({ kind: 'mid', gap: m.gap })}
        />
      ))}
      {geo.stops.map((stop) => (
        <button
          key={`s${stop.index}`} type="button" className="ql-gradient-line__stop" data-part={`stop-${stop.index}`} aria-pressed={selected === stop.index}
          aria-label={t('gradient.editor.stop', { n: stop.index + 1, position: Math.round(projectOnLine(geo, stop.x, stop.y).p * 100) })}
          style={{ ...track(stop), background: rgbCss(stop.color) }} {...common({ kind: 'stop', index: stop.index })}
          onDoubleClick={() => openEditorOnStop(ctl, stop.index)}
        />
      ))}
    </div>
  );
}
