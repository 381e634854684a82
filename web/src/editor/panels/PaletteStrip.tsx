/**
 * The palette strip along the chart: a swatch per colour in display order,
 * then No stitch, Add color and Highlight. A click selects (or, on the current
 * colour, opens it), a double click opens, the context click opens the
 * colour's menu; a sideways drag reorders; arrow keys move between swatches
 * the way they point (so reversed in a right-to-left layout).
 *
 * The strip scrolls sideways. Of a long palette only the swatches in view
 * (with a few on each side, the current one and the focused one) are built:
 * a chart of hundreds of colours would otherwise make, label and lay out
 * hundreds of buttons nobody sees. Every swatch still says where it stands in
 * the whole list, and the keys reach every one. Expanded, the strip shows
 * them all, in rows whose up, down and page keys move between them; a very
 * long palette as a grid built about its view.
 */
import { useCallback, useLayoutEffect, useRef, useState, useSyncExternalStore, type KeyboardEvent, type MouseEvent, type PointerEvent } from 'react';
import { allowsNoStitchMarks, noStitchOf, type PaletteEntry, type Rgb } from '../../core';
import { lensColor } from '../../chart-tools';
import { colorCheckOf } from '../color-check-state';
import type { MenuSourceEntry } from '../../menus';
import type { EditorController } from '../canvas/controller';
import { openColor } from '../commands/palette-commands';
import { moveColorTo } from '../palette-ops';
import { backgroundKeyOf, hasBackgroundColor } from '../paint-colors';
import { useDocumentRevision, useUiState } from '../react-bindings';
import { symbolById } from '../../render';
import { HighlightColorPicker } from './HighlightColorPicker';
import { usePaletteInOrder } from './PaletteKeySelect';
import { libraryOf, linkedShade, ownedEntryOf, stashOf, yarnSummary } from '../yarn-ops';
import { ColorwaysButton } from './ColorwaysPopover';
import { recolorSelectedStop } from '../tools/gradient-line';

const rgbCss = (c: Rgb) => `rgb(${c.r}, ${c.g}, ${c.b})`;

/** A colour number of digits only shows with "#" before it. */
export function swatchNumber(code: string | undefined): string {
  const c = (code ?? '').trim();
  return /^\d+$/.test(c) ? `#${c}` : c;
}

/** The drop position for a swatch dragged from `from` by dx pixels along the strip over swatches `width` wide (null under 6 px). */
export function swatchDropIndex(from: number, dx: number, width: number, count: number): number | null {
  if (!Number.isFinite(dx) || Math.abs(dx) <= 6 || !(width > 0)) return null;
  const to = Math.max(0, Math.min(count - 1, from + Math.round(dx / width)));
  return to === from ? null : to;
}

/** A palette up to this long is built whole, each swatch as wide as its name; a longer one only about the strip's view. */
export const WINDOWED_AFTER = 48;
/** Swatches built beyond each end of the strip's view, so short moves and scrolls find them made. */
export const SWATCH_MARGIN = 8;
/** Side of the view and swatch pitch assumed before the strip has been laid out. */
const VIEW_GUESS_PX = 1200;
/** A long palette's swatch width and the gap between swatches, as the strip's style sheet has them. */
const SWATCH_WIDTH = '8.5rem';
const SWATCH_GAP_PX = 4;
/** Where the swatch at `at` of a long palette starts along the strip. */
const swatchLeft = (at: number) => `calc(${at} * (${SWATCH_WIDTH} + ${SWATCH_GAP_PX}px))`;
const PITCH_GUESS_PX = 140;
/**
 * Expanded, a palette up to this long shows every swatch; a longer one becomes
 * a scrolling grid of which only the rows about its view are built (tens of
 * thousands of swatches at once would hold the window for minutes).
 */
export const EXPANDED_WHOLE_UP_TO = 500;
/** A grid row's pitch (swatch height and gap, as the style sheet has them) and the rows built beyond each end of its view. */
const GRID_ROW_PX = 34;
const GRID_ROW_MARGIN = 2;
const GRID_VIEW_GUESS_PX = 300;

/** The swatches to build, [first, end), for a grid of `columns` scrolled to `scrollTop` showing `viewHeight` pixels. */
export function gridWindow(count: number, columns: number, scrollTop: number, viewHeight: number): [number, number] {
  const across = Math.max(1, Math.floor(columns) || 1);
  const view = viewHeight > 0 ? viewHeight : GRID_VIEW_GUESS_PX;
  const top = Number.isFinite(scrollTop) ? Math.max(0, scrollTop) : 0;
  const firstRow = Math.max(0, Math.floor(top / GRID_ROW_PX) - GRID_ROW_MARGIN);
  const endRow = Math.ceil((top + view) / GRID_ROW_PX) + GRID_ROW_MARGIN;
  return [Math.min(count, firstRow * across), Math.min(count, endRow * across)];
}

/**
 * The swatches to build, [first, end), for a strip scrolled to `scrollLeft` showing `viewWidth` pixels of swatches `pitch` apart.
 * A right-to-left strip starts at the right and scrolls to negative offsets, so the distance from its start is the offset's size.
 */
export function swatchWindow(count: number, scrollLeft: number, viewWidth: number, pitch: number, margin = SWATCH_MARGIN): [number, number] {
  const step = pitch > 0 ? pitch : PITCH_GUESS_PX;
  const view = viewWidth > 0 ? viewWidth : VIEW_GUESS_PX;
  const left = Number.isFinite(scrollLeft) ? Math.abs(scrollLeft) : 0;
  const first = Math.max(0, Math.min(count, Math.floor(left / step) - margin));
  const end = Math.max(first, Math.min(count, Math.ceil((left + view) / step) + margin));
  return [first, end];
}

/** Grid rows a page key moves: the rows a view `viewHeight` pixels tall shows whole, at least one. */
export function gridPageRows(viewHeight: number): number {
  return Math.max(1, Math.floor((viewHeight > 0 ? viewHeight : GRID_VIEW_GUESS_PX) / GRID_ROW_PX));
}

/**
 * Where an up, down or page key moves from swatch `at` of a grid `columns` across: the same column a row (or
 * `pageRows` rows) on, stopping at the first and last rows; into a short last row, its last swatch. Null for other keys.
 */
export function gridKeyTarget(key: string, at: number, count: number, columns: number, pageRows: number): number | null {
  const across = Math.max(1, Math.floor(columns) || 1);
  const page = Math.max(1, Math.floor(pageRows) || 1);
  const rows = key === 'ArrowUp' ? -1 : key === 'ArrowDown' ? 1 : key === 'PageUp' ? -page : key === 'PageDown' ? page : 0;
  if (rows === 0 || count <= 0) return null;
  const from = Math.max(0, Math.min(count - 1, at));
  const lastRow = Math.floor((count - 1) / across);
  const row = Math.max(0, Math.min(lastRow, Math.floor(from / across) + rows));
  return Math.min(count - 1, row * across + (from % across));
}

/** A laid-out swatch's box, in client pixels. */
export interface SwatchBox {
  top: number;
  left: number;
  width: number;
}

/**
 * Where an up, down or page key moves from swatch `at` of a strip wrapped onto rows of uneven swatches: the
 * swatch of the row above or below (`pageRows` rows for the page keys, stopping at the first and last rows)
 * whose middle is nearest the middle of this one. Null for other keys.
 */
export function wrappedKeyTarget(key: string, at: number, boxes: readonly SwatchBox[], pageRows: number): number | null {
  const page = Math.max(1, Math.floor(pageRows) || 1);
  const rows = key === 'ArrowUp' ? -1 : key === 'ArrowDown' ? 1 : key === 'PageUp' ? -page : key === 'PageDown' ? page : 0;
  const from = boxes[at];
  if (rows === 0 || !from) return null;
  // Rows by their top, a pixel or two apart counting as one.
  const tops: number[] = [];
  for (const t of [...boxes.map((b) => b.top)].sort((x, y) => x - y)) if (tops.length === 0 || t - tops[tops.length - 1]! > 2) tops.push(t);
  const rowOf = (b: SwatchBox) => tops.findIndex((t) => Math.abs(b.top - t) <= 2);
  const row = Math.max(0, Math.min(tops.length - 1, rowOf(from) + rows));
  const middle = from.left + from.width / 2;
  let best = at, bestGap = Infinity;
  boxes.forEach((b, i) => {
    if (rowOf(b) !== row) return;
    const gap = Math.abs(b.left + b.width / 2 - middle);
    if (gap < bestGap) {
      bestGap = gap;
      best = i;
    }
  });
  return best;
}

/** Whether `el` is laid out right to left, where the strip starts at the right. */
const isRtl = (el: Element): boolean => getComputedStyle(el).direction === 'rtl';

/** The swatches an arrow key moves along the strip: visually left or right, so reversed in a right-to-left layout. */
export function arrowStep(key: string, rtl: boolean): -1 | 0 | 1 {
  if (key === 'ArrowRight') return rtl ? -1 : 1;
  if (key === 'ArrowLeft') return rtl ? 1 : -1;
  return 0;
}

/** The swatch menu's entries, in order; the background entry only where the craft has a background colour. */
export function swatchMenuEntries(ctl: EditorController, key: number): MenuSourceEntry[] {
  const cellsPlural = ctl.t(`noun.cellsPlural.${ctl.doc.pattern.craft}`);
  const entry = (id: string, labelKey: string, labelVars?: Record<string, string>): MenuSourceEntry => ({
    kind: 'command', id, labelKey, args: { key }, ...(labelVars ? { labelVars } : {}),
  });
  return [
    entry('color.edit', 'palette.menu.edit'),
    entry('color.whereUsed', 'palette.menu.whereUsed'),
    entry('color.selectAll', 'palette.menu.selectAll', { cellsPlural }),
    { kind: 'separator' },
    entry('color.replace', 'palette.menu.replace'),
    entry('color.merge', 'palette.menu.merge'),
    entry('color.removeFromChart', 'palette.menu.remove'),
    ...(hasBackgroundColor(ctl.doc.pattern) ? [entry('color.makeBackground', 'palette.menu.background')] : []),
    { kind: 'separator' },
    entry('color.moveLeft', 'palette.menu.left'),
    entry('color.moveRight', 'palette.menu.right'),
    { kind: 'separator' },
    entry('color.delete', 'palette.menu.delete'),
  ];
}

export interface PaletteStripProps {
  ctl: EditorController;
  run: (id: string, args?: Record<string, unknown>) => void;
  /** Whether a command can run now (for the editor's own menu). */
  enabled: (id: string, args?: Record<string, unknown>) => boolean;
}

export function PaletteStrip({ ctl, run, enabled }: PaletteStripProps) {
  useDocumentRevision(ctl.doc);
  const s = useUiState(ctl.store);
  const stash = stashOf(ctl);
  const stashSnapshot = useSyncExternalStore((l) => stash.subscribe(l), () => stash.get());
  // The swatches follow the colour lens, as the chart does.
  const lensState = colorCheckOf(ctl);
  const screenLens = lensColor(useSyncExternalStore(lensState.subscribe, lensState.get).lens);
  const shown = (rgb: Rgb) => (screenLens ? screenLens(rgb) : rgb);
  const pattern = ctl.doc.pattern;
  const palette = usePaletteInOrder(pattern);
  const background = backgroundKeyOf(pattern);
  const listRef = useRef<HTMLDivElement | null>(null);
  const trackRef = useRef<HTMLDivElement | null>(null);
  // `sign` turns a pointer's sideways travel into travel along the strip: negative in a right-to-left layout.
  const drag = useRef<{ key: number; from: number; x: number; width: number; sign: 1 | -1 } | null>(null);
  const [dropAt, setDropAt] = useState<number | null>(null);
  const expanded = s.paletteExpanded;
  const colors = palette.length;
  // The built part of the collapsed strip, and the colour whose swatch has (or is about to get) the focus:
  // held by key, so that the swatch stays built wherever a reorder, a deletion or an undo puts it.
  const [range, setRange] = useState<[number, number]>(() => swatchWindow(colors, 0, 0, 0));
  const [focusKey, setFocusKey] = useState<number | null>(null);
  const focusWanted = useRef<number | null>(null);
  const pitchOf = useCallback((): number => {
    const track = trackRef.current;
    // Swatches are placed a pitch apart: the track's width over their count, gaps included.
    const width = track?.offsetWidth ?? 0;
    return width > 0 && colors > 0 ? width / colors : 0;
  }, [colors]);
  const grid = expanded && colors > EXPANDED_WHOLE_UP_TO;
  const [columns, setColumns] = useState(1);
  const measure = useCallback(() => {
    const list = listRef.current;
    if (!list) return;
    let next: [number, number];
    if (grid) {
      const across = Math.max(1, Math.floor((list.clientWidth || VIEW_GUESS_PX) / gridPitchPx(list)));
      setColumns(across);
      next = gridWindow(colors, across, list.scrollTop, list.clientHeight);
    } else next = swatchWindow(colors, list.scrollLeft, list.clientWidth, pitchOf());
    setRange((was) => (was[0] === next[0] && was[1] === next[1] ? was : next));
  }, [colors, pitchOf, grid]);
  const windowed = (!expanded && colors > WINDOWED_AFTER) || grid;
  useLayoutEffect(() => {
    if (!windowed) return undefined;
    measure();
    const list = listRef.current;
    if (!list || typeof ResizeObserver !== 'function') return undefined;
    const watch = new ResizeObserver(() => measure());
    watch.observe(list);
    return () => watch.disconnect();
  }, [windowed, measure]);
  // A swatch asked for by the keys before it was built gets the focus once it is.
  useLayoutEffect(() => {
    const at = focusWanted.current;
    if (at === null) return;
    const el = listRef.current?.querySelector<HTMLElement>(`[data-at="${at}"]`);
    if (!el) return;
    focusWanted.current = null;
    el.focus();
    el.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  });
  const showSymbols = s.displayMode !== 'blocks' && s.displayMode !== 'virtual';
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);

  const openMenu = (entry: PaletteEntry, x: number, y: number, returnFocus: HTMLElement | null) => {
    const entries = swatchMenuEntries(ctl, entry.key);
    const label = t('palette.menu.title', { name: entry.name });
    if (ctl.props.showContextMenu) {
      ctl.props.showContextMenu({ x, y, label, entries, returnFocus });
      return;
    }
    const items = entries.flatMap((e, n) => (e.kind === 'command'
      ? [{ id: `${e.id}#${n}`, label: t(e.labelKey ?? e.id, e.labelVars as Record<string, string>), disabled: !enabled(e.id, e.args), run: () => run(e.id, e.args) }]
      : []));
    ctl.store.set({ contextMenu: { x, y, label, items, returnFocus } });
  };

  const press = (entry: PaletteEntry) => {
    // With a gradient stop selected, the chosen colour goes to the stop.
    if (recolorSelectedStop(ctl, entry.rgb)) {
      ctl.selectColor(entry.key);
      return;
    }
    if (entry.key === s.currentKey && s.tool !== 'noStitch') openColor(ctl, entry.key);
    else ctl.selectColor(entry.key);
  };

  /** Focuses the swatch at `at`, building it first when it is out of the built part. */
  const focusSwatch = (at: number) => {
    const el = listRef.current?.querySelector<HTMLElement>(`[data-at="${at}"]`);
    if (el) {
      el.focus();
      el.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
      return;
    }
    focusWanted.current = at;
    setFocusKey(palette[at]?.key ?? null);
  };
  const onKeyDown = (ev: KeyboardEvent<HTMLButtonElement>, at: number) => {
    if (ev.ctrlKey || ev.metaKey || ev.altKey) return;
    let to: number | null = null;
    const step = arrowStep(ev.key, isRtl(ev.currentTarget));
    const byRow = grid ? gridKeyTarget(ev.key, at, colors, columns, gridPageRows(listRef.current?.clientHeight ?? 0))
      : expanded && !windowed ? wrappedKeyTarget(ev.key, at, laidOutSwatches(listRef.current, colors), gridPageRows(listRef.current?.clientHeight ?? 0)) : null;
    if (step !== 0) to = Math.max(0, Math.min(colors - 1, at + step));
    else if (byRow !== null) to = byRow;
    else if (ev.key === 'Home') to = 0;
    else if (ev.key === 'End') to = colors - 1;
    else if (ev.key === 'ContextMenu' || (ev.key === 'F10' && ev.shiftKey)) {
      const box = ev.currentTarget.getBoundingClientRect();
      openMenu(palette[at]!, box.left, box.bottom, ev.currentTarget);
      ev.preventDefault();
      ev.stopPropagation();
      return;
    } else return;
    ev.preventDefault();
    ev.stopPropagation();
    if (to >= 0) focusSwatch(to);
  };

  const onPointerDown = (ev: PointerEvent<HTMLButtonElement>, entry: PaletteEntry, at: number) => {
    if (ev.button !== 0 || !ctl.canEdit()) return;
    drag.current = { key: entry.key, from: at, x: ev.clientX, width: pitchOf() || ev.currentTarget.getBoundingClientRect().width || 1, sign: isRtl(ev.currentTarget) ? -1 : 1 };
  };
  const onPointerMove = (ev: PointerEvent<HTMLButtonElement>) => {
    const d = drag.current;
    if (!d || !(ev.buttons & 1)) return;
    if (Math.abs(ev.clientX - d.x) > 6) ev.currentTarget.setPointerCapture?.(ev.pointerId);
    setDropAt(swatchDropIndex(d.from, d.sign * (ev.clientX - d.x), d.width, palette.length));
  };
  const dragged = useRef(false);
  const onPointerUp = (ev: PointerEvent<HTMLButtonElement>) => {
    const d = drag.current;
    drag.current = null;
    setDropAt(null);
    if (!d) return;
    const to = swatchDropIndex(d.from, d.sign * (ev.clientX - d.x), d.width, palette.length);
    dragged.current = to !== null;
    if (to !== null) moveColorTo(ctl, d.key, to);
  };

  // From the document's census: a render after an edit recounts only the rows it touched.
  const painted = pattern.cells.length - ctl.colorCount(0);
  const marks = noStitchOf(pattern)?.count() ?? 0;
  const summary = t('palette.counts', { colors, cells: ctl.cellsText(painted) }) + (marks > 0 ? ` · ${t('palette.counts.noStitch', { count: marks })}` : '');
  const current = palette.find((e) => e.key === s.currentKey);
  const library = libraryOf(ctl);
  const anyLinked = palette.some((e) => linkedShade(library, e.yarn) !== null);
  const toBuy = (key: number) => stashSnapshot.loaded && !ownedEntryOf(ctl, stashSnapshot.entries, key);

  const currentAt = current ? palette.indexOf(current) : -1;
  // The roving tab stop: the current colour, else the first.
  const tabStop = currentAt >= 0 ? currentAt : 0;
  const focusAt = focusKey === null ? -1 : palette.findIndex((e) => e.key === focusKey);
  const built = builtSwatches(colors, windowed ? range : [0, colors], [tabStop, focusAt, dropAt]);

  const swatch = (at: number, placed: boolean) => {
    const entry = palette[at]!;
    const code = swatchNumber(entry.yarn?.colorCode);
    const isBackground = hasBackgroundColor(pattern) && entry.key === background;
    const isCurrent = entry.key === s.currentKey;
    const label = [
      t('palette.swatch.label', { name: entry.name, letter: entry.abbrev, cells: ctl.cellsText(ctl.colorCount(entry.key)) }),
      ...(code ? [t('palette.swatch.number', { code })] : []),
      ...(isBackground ? [t('palette.swatch.background')] : []),
      ...(isCurrent ? [t('palette.swatch.current')] : []),
    ].join(', ');
    const link = anyLinked ? linkedShade(library, entry.yarn) : null;
    const tip = (anyLinked
      ? [entry.abbrev, entry.name, ...(link ? [link.shade.code, link.line.fullName] : [t('palette.tip.ownColor')]), toBuy(entry.key) ? t('palette.tip.toBuy') : '', isBackground ? t('palette.tip.background') : '']
      : [entry.abbrev, entry.name, code, entry.yarn?.brand, isBackground ? t('palette.tip.background') : '']).filter(Boolean).join(' · ');
    const symbol = showSymbols && entry.symbolId ? symbolById(entry.symbolId)?.d ?? null : null;
    return (
      <button
        key={entry.key}
        type="button"
        role="option"
        aria-selected={isCurrent}
        aria-setsize={colors}
        aria-posinset={at + 1}
        className={`ql-swatch${isCurrent ? ' ql-swatch--current' : ''}${dropAt === at ? ' ql-swatch--drop' : ''}${placed ? ' ql-swatch--placed' : ''}`}
        style={grid ? { insetInlineStart: swatchLeft(at % columns), top: `${Math.floor(at / columns) * GRID_ROW_PX}px` } : placed ? { insetInlineStart: swatchLeft(at) } : undefined}
        aria-label={label}
        title={tip}
        tabIndex={at === tabStop ? 0 : -1}
        data-key={entry.key}
        data-at={at}
        onClick={() => {
          if (dragged.current) dragged.current = false;
          else press(entry);
        }}
        onDoubleClick={() => openColor(ctl, entry.key)}
        onContextMenu={(ev: MouseEvent<HTMLButtonElement>) => {
          ev.preventDefault();
          openMenu(entry, ev.clientX, ev.clientY, ev.currentTarget);
        }}
        onKeyDown={(ev) => onKeyDown(ev, at)}
        onFocus={() => { setFocusKey(entry.key); ctl.store.set({ focusedSwatch: entry.key }); }}
        onBlur={() => { setFocusKey((was) => (was === entry.key && focusWanted.current === null ? null : was)); ctl.store.set({ focusedSwatch: null }); }}
        onPointerDown={(ev) => onPointerDown(ev, entry, at)}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={() => { drag.current = null; setDropAt(null); }}
      >
        <span className="ql-swatch__chip" style={{ background: rgbCss(shown(entry.rgb)) }} aria-hidden="true">
          {symbol && <svg viewBox="0 0 100 100" className={`ql-swatch__symbol${lightness(entry) > 55 ? '' : ' ql-swatch__symbol--light'}`}><path d={symbol} /></svg>}
        </span>
        <span className="ql-swatch__name">{entry.name}</span>
        {code && <span className="ql-swatch__code">{code}</span>}
      </button>
    );
  };

  return (
    <div className={`ql-strip${s.paletteExpanded ? ' ql-strip--expanded' : ''}`} role="group" aria-label={t('palette.strip')}>
      <div ref={listRef} className="ql-strip__swatches" role="listbox" aria-orientation={grid ? undefined : 'horizontal'} aria-label={t('palette.strip')} data-keys="local" onScroll={windowed ? measure : undefined} data-grid={grid || undefined}>
        {colors === 0 && <span className="ql-strip__empty">{t('palette.none')}</span>}
        {colors > 0 && (
          // One track in both modes and one list of children, so that a swatch moving between the run and a place
          // of its own, or a palette crossing the windowed length, keeps its swatches, focus and all.
          <div
            ref={windowed && !grid ? trackRef : null}
            className={`ql-strip__track ql-strip__track--${grid ? 'grid' : windowed ? 'windowed' : 'all'}`}
            role="presentation"
            style={grid ? { height: `${Math.ceil(colors / columns) * GRID_ROW_PX}px` } : windowed ? { width: swatchLeft(colors) } : undefined}
          >
            {grid ? built.map((at) => swatch(at, true)) : windowed ? [
              ...built.filter((at) => at < range[0]).map((at) => swatch(at, true)),
              <span key="lead" className="ql-strip__lead" style={{ width: swatchLeft(range[0]) }} />,
              ...built.filter((at) => at >= range[0] && at < range[1]).map((at) => swatch(at, false)),
              ...built.filter((at) => at >= range[1]).map((at) => swatch(at, true)),
            ] : built.map((at) => swatch(at, false))}
          </div>
        )}
      </div>
      {allowsNoStitchMarks(pattern.craft) && (
        <button type="button" className="ql-strip__tool" aria-pressed={s.tool === 'noStitch'} onClick={() => run('tool.noStitch')}>{t('palette.noStitch')}</button>
      )}
      <button type="button" className="ql-strip__tool" disabled={!ctl.canEdit()} onClick={() => ctl.store.set({ addColorOpen: true, addColorSeed: null })}>
        {t('palette.add')}
      </button>
      <button
        type="button"
        className="ql-strip__tool"
        aria-pressed={s.spotlightOn}
        title={s.spotlightOn ? t('palette.highlight.tipOff') : t('palette.highlight.tipOn', { name: current?.name ?? '' })}
        onClick={() => run('view.spotlight')}
      >
        {t('palette.highlight')}
      </button>
      {s.spotlightOn && (
        <button
          type="button"
          className="ql-strip__tool ql-strip__highlight-color"
          aria-haspopup="dialog"
          aria-expanded={s.spotlightPickerOpen}
          onClick={() => ctl.store.set({ spotlightPickerOpen: !s.spotlightPickerOpen })}
        >
          <span className="ql-swatch__chip" style={{ background: highlightSwatch(ctl.props.spotlightColor?.value ?? current?.rgb ?? null) }} aria-hidden="true" />
          {t('palette.highlight.color')}
        </button>
      )}
      {s.spotlightOn && s.spotlightPickerOpen && <HighlightColorPicker ctl={ctl} onClose={() => ctl.store.set({ spotlightPickerOpen: false })} />}
      {ctl.props.colorwaysEnabled && <ColorwaysButton ctl={ctl} />}
      <span className="ql-strip__summary">{summary}</span>
      {s.paletteExpanded && anyLinked && <span className="ql-strip__summary">{yarnSummary(ctl, palette, library)}</span>}
      <button type="button" className="ql-strip__tool" aria-expanded={s.paletteExpanded} onClick={() => ctl.store.set({ paletteExpanded: !s.paletteExpanded })}>
        {s.paletteExpanded ? t('palette.showFewer') : t('palette.showAll')}
      </button>
    </div>
  );
}

/** The swatches to build in order: those of `range` and the ones named in `also` (stray or out-of-range ones left out). */
export function builtSwatches(count: number, range: readonly [number, number], also: readonly (number | null)[]): number[] {
  const first = Math.max(0, range[0]), end = Math.min(count, range[1]);
  const out: number[] = [];
  const extra = [...new Set(also.filter((at): at is number => at !== null && Number.isInteger(at) && at >= 0 && at < count && (at < first || at >= end)))].sort((a, b) => a - b);
  let e = 0;
  while (e < extra.length && extra[e]! < first) out.push(extra[e++]!);
  for (let at = first; at < end; at++) out.push(at);
  while (e < extra.length) out.push(extra[e++]!);
  return out;
}

/** Where each swatch of a strip built whole lies, by its place in the list. */
function laidOutSwatches(list: HTMLElement | null, count: number): SwatchBox[] {
  const boxes: SwatchBox[] = Array.from({ length: count }, () => ({ top: 0, left: 0, width: 0 }));
  list?.querySelectorAll<HTMLElement>('[data-at]').forEach((el) => {
    const r = el.getBoundingClientRect();
    const at = Number(el.dataset.at);
    if (at >= 0 && at < count) boxes[at] = { top: r.top, left: r.left, width: r.width };
  });
  return boxes;
}

/** The grid's column pitch: a long palette's swatch width at the strip's font size, and the gap. */
function gridPitchPx(el: Element): number {
  const rem = parseFloat(getComputedStyle(el.ownerDocument.documentElement).fontSize) || 16;
  return 8.5 * rem + SWATCH_GAP_PX;
}

/** Rough lightness for the symbol's contrast: 0–100. */
function lightness(e: PaletteEntry): number {
  return (0.2126 * e.rgb.r + 0.7152 * e.rgb.g + 0.0722 * e.rgb.b) / 2.55;
}

const highlightSwatch = (rgb: { r: number; g: number; b: number } | null): string => (rgb ? `rgb(${rgb.r}, ${rgb.g}, ${rgb.b})` : 'transparent');
