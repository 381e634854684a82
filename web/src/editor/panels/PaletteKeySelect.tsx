/**
 * A choice of one palette colour (after a few choices of the caller's own,
 * such as "Same as the main color"). A palette of a few hundred is a native
 * drop-down as ever; a longer one is a drop-down of our own whose list builds
 * only the rows about its view: a native one would make an option per colour,
 * tens of thousands of them, every time its panel shows.
 *
 * The long form follows the select-only combobox pattern: the focus stays on
 * the button, the list's active row is named by `aria-activedescendant`, and
 * the keys are a drop-down's (arrows, page keys, Home, End, typing a name's
 * start, Enter or Space to choose, Escape to close).
 */
import { useCallback, useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { orderedPalette, type PaletteEntry, type Pattern, type Rgb } from '../../core';
import { listWindow, WHOLE_LIST_UP_TO } from './OtherColorList';

/**
 * The palette in display order, sorted once a palette: palette edits replace the list rather than change it,
 * so a render for anything else (a square painted, a scroll) finds the same list (a sort of the most colours
 * a palette holds takes some 40 ms). Shared between renders: never changed by its readers.
 */
export function usePaletteInOrder(pattern: Pick<Pattern, 'palette'>): readonly PaletteEntry[] {
  const list = pattern.palette;
  return useMemo(() => orderedPalette({ palette: list }), [list]);
}

/** A choice before the palette's colours. */
export interface LeadChoice {
  key: number;
  label: string;
}

export interface PaletteKeySelectProps {
  /** The button's id, for the field's label. */
  id: string;
  /** The field's name, given to the long form's list as well. */
  label: string;
  /** Names the control itself with `label`, where no label element names it. */
  unlabelled?: boolean;
  palette: readonly PaletteEntry[];
  /** The chosen key; one of `lead`, a colour's, or none of them (then `placeholder` shows). */
  value: number;
  lead?: readonly LeadChoice[];
  /** Shown on the long form's button while `value` names no choice. */
  placeholder?: ReactNode;
  disabled?: boolean;
  onChange: (key: number) => void;
}

/** A long list's row pitch, as the style sheet has it. */
const ROW_PX = 28;
/** The rows a page key moves. */
const PAGE_ROWS = 10;
/** Typed letters within this long of each other make one name to look for. */
const TYPE_AHEAD_MS = 700;

const rgbCss = (c: Rgb) => `rgb(${c.r}, ${c.g}, ${c.b})`;

export function PaletteKeySelect(props: PaletteKeySelectProps) {
  const { id, palette, value, lead = [], placeholder, disabled, onChange } = props;
  const long = palette.length > WHOLE_LIST_UP_TO;
  // A colour added or undone across the line swaps one control for the other: a focused one hands its focus on,
  // or the keys would land on the page.
  const form = useRef({ long, refocus: false });
  if (form.current.long !== long) form.current = { long, refocus: typeof document !== 'undefined' && document.activeElement?.id === id };
  useLayoutEffect(() => {
    if (!form.current.refocus) return;
    form.current.refocus = false;
    document.getElementById(id)?.focus();
  }, [long, id]);
  if (!long) {
    return (
      <select id={id} value={value} disabled={disabled} onChange={(e) => onChange(Number(e.target.value))}>
        {/* A value naming no choice (a colour gone from the palette) shows as none chosen, not as the first colour. */}
        {!lead.some((c) => c.key === value) && !palette.some((e) => e.key === value) && (
          <option value={value} disabled hidden>{typeof placeholder === 'string' ? placeholder : ''}</option>
        )}
        {lead.map((c) => <option key={`lead${c.key}`} value={c.key}>{c.label}</option>)}
        {palette.map((e) => <option key={e.key} value={e.key}>{e.name}</option>)}
      </select>
    );
  }
  return <LongKeySelect {...props} lead={lead} />;
}

/** Where a key moves the active row of `count` rows from `at`; null for keys that do not move it. */
export function activeRowAfter(key: string, at: number, count: number): number | null {
  if (count <= 0) return null;
  const from = at < 0 ? -1 : at;
  const to = key === 'ArrowDown' ? from + 1 : key === 'ArrowUp' ? (from < 0 ? 0 : from - 1)
    : key === 'PageDown' ? from + PAGE_ROWS : key === 'PageUp' ? from - PAGE_ROWS
    : key === 'Home' ? 0 : key === 'End' ? count - 1 : null;
  return to === null ? null : Math.max(0, Math.min(count - 1, to));
}

/** The first row after `from` (going round) whose label starts with `typed`, ignoring case; -1 when none does. */
export function rowStartingWith(labels: (at: number) => string, count: number, from: number, typed: string): number {
  const want = typed.toLocaleLowerCase();
  if (!want) return -1;
  for (let n = 1; n <= count; n++) {
    const at = (Math.max(-1, from) + n) % count;
    if (labels(at).toLocaleLowerCase().startsWith(want)) return at;
  }
  return -1;
}

function LongKeySelect({ id, label, unlabelled, palette, value, lead = [], placeholder, disabled, onChange }: PaletteKeySelectProps) {
  const listId = useId();
  const count = lead.length + palette.length;
  const rowLabel = (at: number) => (at < lead.length ? lead[at]!.label : palette[at - lead.length]!.name);
  const rowKey = (at: number) => (at < lead.length ? lead[at]!.key : palette[at - lead.length]!.key);
  const chosenAt = (() => {
    const l = lead.findIndex((c) => c.key === value);
    if (l >= 0) return l;
    const p = palette.findIndex((e) => e.key === value);
    return p >= 0 ? lead.length + p : -1;
  })();
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(-1);
  const boxRef = useRef<HTMLDivElement | null>(null);
  const [range, setRange] = useState<[number, number]>(() => listWindow(count, 0, 0, ROW_PX));
  const typed = useRef({ text: '', at: 0 });

  const measure = useCallback(() => {
    const box = boxRef.current;
    const next = listWindow(count, box?.scrollTop ?? 0, box?.clientHeight ?? 0, ROW_PX);
    setRange((was) => (was[0] === next[0] && was[1] === next[1] ? was : next));
  }, [count]);
  // The active row is kept in the box's view; the box builds what it then shows.
  useLayoutEffect(() => {
    const box = boxRef.current;
    if (!open || !box) return;
    if (active >= 0) {
      const top = active * ROW_PX, bottom = top + ROW_PX;
      if (top < box.scrollTop) box.scrollTop = top;
      else if (bottom > box.scrollTop + box.clientHeight) box.scrollTop = bottom - (box.clientHeight || ROW_PX);
    }
    measure();
  }, [open, active, measure]);
  // A palette shrinking under an open list leaves no active row beyond its end.
  useEffect(() => {
    if (active >= count) setActive(count - 1);
  }, [active, count]);

  const show = (at: number) => {
    setOpen(true);
    setActive(at);
  };
  const choose = (at: number) => {
    setOpen(false);
    if (at >= 0 && at < count && rowKey(at) !== value) onChange(rowKey(at));
  };
  /** The row a letter typed at `now` finds, looking on from row `at`; -1 when none. */
  const typeAhead = (k: string, at: number, now: number) => {
    const text = now - typed.current.at < TYPE_AHEAD_MS ? typed.current.text + k : k;
    typed.current = { text, at: now };
    // A name typed on from the row's own start stays on it.
    return rowStartingWith(rowLabel, count, text.length > 1 ? at - 1 : at, text);
  };
  const onKeyDown = (ev: KeyboardEvent<HTMLButtonElement>) => {
    if (ev.ctrlKey || ev.metaKey) return;
    const k = ev.key;
    if (!open) {
      if (k === 'ArrowDown' || k === 'ArrowUp' || k === 'Enter' || k === ' ') show(chosenAt >= 0 ? chosenAt : 0);
      else if (k === 'Home' || k === 'End') show(k === 'Home' ? 0 : count - 1);
      // Typing a name opens the list on it, as a native drop-down finds it closed.
      else if (k.length === 1 && !ev.altKey) {
        const found = typeAhead(k, chosenAt, ev.timeStamp);
        show(found >= 0 ? found : chosenAt >= 0 ? chosenAt : 0);
      } else return;
    } else if (ev.altKey && k === 'ArrowUp') choose(active);
    // A space typed while a name is being typed belongs to the name ("Dusty rose"); else it chooses, as Enter does.
    else if (k === 'Enter' || (k === ' ' && !(typed.current.text && ev.timeStamp - typed.current.at < TYPE_AHEAD_MS))) choose(active);
    else if (k === 'Escape') setOpen(false);
    else if (k === 'Tab') {
      setOpen(false);
      return;
    } else {
      const to = activeRowAfter(k, active, count);
      if (to !== null) setActive(to);
      else if (k.length === 1 && !ev.altKey) {
        const found = typeAhead(k, active, ev.timeStamp);
        if (found >= 0) setActive(found);
      } else return;
    }
    ev.preventDefault();
    ev.stopPropagation();
  };

  const current = chosenAt < 0 ? null : chosenAt < lead.length ? { label: lead[chosenAt]!.label, rgb: null } : { label: palette[chosenAt - lead.length]!.name, rgb: palette[chosenAt - lead.length]!.rgb };
  // The range is measured after a render: a palette shrunk since may leave it reaching past the end.
  const first = Math.min(range[0], count), end = Math.min(range[1], count);
  const built: number[] = [];
  if (active >= 0 && active < first) built.push(active);
  for (let at = first; at < end; at++) built.push(at);
  if (active >= end && active < count) built.push(active);
  const optionId = (at: number) => `${listId}-${at}`;

  return (
    <div className="ql-keyselect">
      <button
        id={id}
        type="button"
        role="combobox"
        className="ql-keyselect__button"
        aria-haspopup="listbox"
        aria-label={unlabelled ? label : undefined}
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-activedescendant={open && active >= 0 ? optionId(active) : undefined}
        disabled={disabled}
        onClick={() => (open ? setOpen(false) : show(chosenAt >= 0 ? chosenAt : 0))}
        onKeyDown={onKeyDown}
        onBlur={() => setOpen(false)}
      >
        {current?.rgb && <span className="ql-swatch__chip" style={{ background: rgbCss(current.rgb) }} aria-hidden="true" />}
        <span className="ql-keyselect__text">{current ? current.label : placeholder}</span>
      </button>
      {open && (
        // A press on the list (its scroll bar too) leaves the focus on the button, whose blur closes the list.
        <div ref={boxRef} className="ql-keyselect__box" onScroll={measure} onMouseDown={(ev) => ev.preventDefault()}>
          <ul id={listId} role="listbox" aria-label={label} className="ql-keyselect__list" style={{ height: `${count * ROW_PX}px` }}>
            {built.map((at) => {
              const entry = at >= lead.length ? palette[at - lead.length]! : null;
              return (
                <li
                  key={entry ? entry.key : `lead${at}`}
                  id={optionId(at)}
                  role="option"
                  aria-selected={at === chosenAt}
                  aria-setsize={count}
                  aria-posinset={at + 1}
                  className={`ql-keyselect__option${at === active ? ' ql-keyselect__option--active' : ''}`}
                  style={{ top: `${at * ROW_PX}px` }}
                  onClick={() => choose(at)}
                >
                  {entry && <span className="ql-swatch__chip" style={{ background: rgbCss(entry.rgb) }} aria-hidden="true" />}
                  {rowLabel(at)}
                </li>
              );
            })}
          </ul>
        </div>
      )}
    </div>
  );
}
