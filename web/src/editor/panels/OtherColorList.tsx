/**
 * The other colours of the palette to replace or merge a colour with, after a
 * first row of the caller's own ("Pick a new color…"). A list of a few hundred
 * is built whole; a longer one scrolls in a box of its own and builds only the
 * rows about its view: a palette of tens of thousands would otherwise make a
 * button per colour before the panel could show.
 */
import { useCallback, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { PaletteEntry } from '../../core';

/** A list up to this long is built whole. */
export const WHOLE_LIST_UP_TO = 500;
/** A row's pitch in a long list, as the style sheet has it, and the rows built beyond each end of the view. */
const ROW_PX = 30;
const ROW_MARGIN = 10;
const VIEW_GUESS_PX = 320;

/** The rows to build, [first, end), of `count` rows `rowPx` tall scrolled to `scrollTop` showing `viewHeight` pixels. */
export function listWindow(count: number, scrollTop: number, viewHeight: number, rowPx = ROW_PX): [number, number] {
  const view = viewHeight > 0 ? viewHeight : VIEW_GUESS_PX;
  const top = Number.isFinite(scrollTop) ? Math.max(0, scrollTop) : 0;
  const first = Math.min(count, Math.max(0, Math.floor(top / rowPx) - ROW_MARGIN));
  const end = Math.min(count, Math.ceil((top + view) / rowPx) + ROW_MARGIN);
  return [first, Math.max(first, end)];
}

export interface OtherColorListProps {
  others: readonly PaletteEntry[];
  /** The row before the colours. */
  lead: ReactNode;
  label: (entry: PaletteEntry) => string;
  onChoose: (key: number) => void;
}

export function OtherColorList({ others, lead, label, onChoose }: OtherColorListProps) {
  const long = others.length > WHOLE_LIST_UP_TO;
  const boxRef = useRef<HTMLDivElement | null>(null);
  const [range, setRange] = useState<[number, number]>(() => listWindow(others.length, 0, 0));
  const measure = useCallback(() => {
    const box = boxRef.current;
    const next = listWindow(others.length, box?.scrollTop ?? 0, box?.clientHeight ?? 0);
    setRange((was) => (was[0] === next[0] && was[1] === next[1] ? was : next));
  }, [others.length]);
  useLayoutEffect(() => {
    if (long) measure();
  }, [long, measure]);
  // The row holding the focus stays built when the list scrolls away from it, or the focus would fall to the page.
  const [focusKey, setFocusKey] = useState<number | null>(null);

  const row = (o: PaletteEntry, at: number) => (
    <li
      key={o.key}
      style={long ? { top: `${at * ROW_PX}px` } : undefined}
      {...(long ? { 'aria-setsize': others.length, 'aria-posinset': at + 1 } : {})}
      onFocus={long ? () => setFocusKey(o.key) : undefined}
      onBlur={long ? () => setFocusKey((was) => (was === o.key ? null : was)) : undefined}
    >
      <button type="button" onClick={() => onChoose(o.key)}>
        <span className="ql-swatch__chip" style={{ background: `rgb(${o.rgb.r}, ${o.rgb.g}, ${o.rgb.b})` }} aria-hidden="true" />
        {label(o)}
      </button>
    </li>
  );

  if (!long) {
    return (
      <ul className="ql-choices" role="list">
        <li>{lead}</li>
        {others.map((o, at) => row(o, at))}
      </ul>
    );
  }
  const [first, end] = range;
  const focusAt = focusKey === null ? -1 : others.findIndex((o) => o.key === focusKey);
  // One list of rows, so that a row passing between the view and its kept place stays the same element.
  const built: number[] = [];
  if (focusAt >= 0 && focusAt < first) built.push(focusAt);
  for (let at = first; at < end; at++) built.push(at);
  if (focusAt >= end) built.push(focusAt);
  return (
    <>
      <ul className="ql-choices" role="list"><li>{lead}</li></ul>
      <div ref={boxRef} className="ql-choices__scroll" onScroll={measure}>
        <ul className="ql-choices ql-choices--placed" role="list" style={{ height: `${others.length * ROW_PX}px` }}>
          {built.map((at) => row(others[at]!, at))}
        </ul>
      </div>
    </>
  );
}
