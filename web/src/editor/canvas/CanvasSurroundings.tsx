/**
 * The pieces that sit over and under the chart canvas and follow its view:
 * the row gutter, the zoom control, the read-only banner, the highlight pill,
 * the float bar, the show-panel button and the too-small notice.
 */
import { isValidElement, useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { isWorkedInRows, rowColumnNumbering } from '../../core';
import type { EditorController } from './controller';
import { ConstructionLabels } from './ConstructionLabels';
import { progressSessionOf } from '../progress-session';
import type { LayoutSize } from '../layout';
import { useUiState, useViewTick } from '../react-bindings';
import { columnTag, parseZoomText, rowGutter, tinySquaresNotice, zoomAtFraction, zoomSliderFraction, type ViewBox } from './surroundings';

function viewOf(ctl: EditorController): ViewBox | null {
  const vp = ctl.renderer?.getViewport();
  return vp ? { zoom: vp.zoom, originX: vp.originX, originY: vp.originY, width: vp.width, height: vp.height, rotation: vp.rotation } : null;
}

const rootFontPx = () => {
  if (typeof getComputedStyle !== 'function' || typeof document === 'undefined') return 16;
  const px = parseFloat(getComputedStyle(document.documentElement).fontSize);
  return Number.isFinite(px) && px > 0 ? px : 16;
};

/** Row numbers in the margins (decoration: the rulers and the cursor announce rows to assistive technology). */
export function RowGutterView({ ctl }: { ctl: EditorController }) {
  useViewTick(ctl);
  const s = useUiState(ctl.store);
  const view = viewOf(ctl);
  if (!view) return null;
  const pattern = ctl.doc.pattern;
  const margins = (s.marginPreview ?? null) as { left?: number; right?: number } | null;
  const trackable = isWorkedInRows(pattern.craft);
  const currentRow = !trackable ? null : s.instructionsOpen && s.instructionsRow !== null ? s.instructionsRow : s.cursor?.row ?? null;
  const gutter = rowGutter({
    view,
    chart: { cols: pattern.grid.cols, rows: pattern.grid.rows, aspect: pattern.grid.cellAspect || 1, numbering: rowColumnNumbering(pattern) },
    margins: margins ? { left: Number(margins.left) || 0, right: Number(margins.right) || 0 } : undefined,
    currentRow,
    rootFontPx: rootFontPx(),
  });
  if (!gutter) return null;
  return (
    <>
    <div className="ql-gutter" aria-hidden="true">
      {gutter.leftPinned && <div className="ql-gutter__band ql-gutter__band--left" style={{ width: gutter.band }} />}
      {gutter.rightPinned && <div className="ql-gutter__band ql-gutter__band--right" style={{ width: gutter.band }} />}
      {gutter.labels.map((l) => (
        <span
          key={`${l.side}${l.n}${l.current ? 'c' : ''}`}
          className={`ql-gutter__label ql-gutter__label--${l.side}${l.current ? ' ql-gutter__label--current' : ''}`}
          style={l.side === 'left' ? { right: gutter.viewWidth - l.x, top: l.y } : { left: l.x, top: l.y }}
        >
          {l.n}
        </span>
      ))}
    </div>
    <ColumnTagView ctl={ctl} />
    {/* Above the gutter: a garment piece's construction labels (not in a finished look). */}
    <ConstructionLabels ctl={ctl} />
    </>
  );
}

/** The chart column being worked, for the column tag: the progress place's, else the instructions row's. */
function workedColumn(ctl: EditorController, s: { progressOpen: boolean; instructionsOpen: boolean; instructionsRow: number | null }): number | null {
  const pattern = ctl.doc.pattern;
  if (!isWorkedInRows(pattern.craft)) return null;
  if (s.progressOpen && ctl.trackingHolds()) return progressSessionOf(ctl)?.placeRow()?.chartCol ?? null;
  return s.instructionsOpen && pattern.instructions.workDirection === 'sideToSide' ? s.instructionsRow : null;
}

/** "Col {n}" above the column being worked. */
function ColumnTagView({ ctl }: { ctl: EditorController }) {
  useViewTick(ctl);
  const s = useUiState(ctl.store);
  const [, setTick] = useState(0);
  const session = progressSessionOf(ctl);
  useEffect(() => session?.subscribe(() => setTick((n) => n + 1)), [session]);
  const view = viewOf(ctl);
  if (!view) return null;
  const pattern = ctl.doc.pattern;
  const chart = { cols: pattern.grid.cols, rows: pattern.grid.rows, aspect: pattern.grid.cellAspect || 1, numbering: rowColumnNumbering(pattern) };
  const tag = columnTag(view, chart, workedColumn(ctl, s));
  if (!tag) return null;
  return (
    <span className="ql-column-tag" style={{ left: tag.x, top: tag.y }}>
      {ctl.t('progress.columnTag', { n: tag.n })}
    </span>
  );
}

const round2 = (n: number) => String(Math.round(n * 100) / 100);

/** "−", a logarithmic slider, "+", the percentage (typed when pressed) and "Fit". Its keys stay its own. */
export function ZoomControl({ ctl, run, onHeight }: { ctl: EditorController; run: (id: string) => void; onHeight?: (px: number) => void }) {
  useViewTick(ctl);
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const [editing, setEditing] = useState<string | null>(null);
  const [error, setError] = useState(false);
  const fieldRef = useRef<HTMLInputElement | null>(null);
  const trackRef = useRef<HTMLDivElement | null>(null);
  const rootRef = useRef<HTMLDivElement | null>(null);
  const percent = ctl.zoomPercent();
  const { min, max } = ctl.zoomPercentLimits();
  const fraction = zoomSliderFraction(percent, min, max);
  const rounded = Math.round(percent);

  useEffect(() => {
    if (editing !== null) fieldRef.current?.select();
  }, [editing !== null]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    const root = rootRef.current;
    if (!root || !onHeight || typeof ResizeObserver !== 'function') return;
    const observer = new ResizeObserver(() => onHeight(root.getBoundingClientRect().height));
    observer.observe(root);
    return () => observer.disconnect();
  }, [onHeight]);

  const setFraction = (clientX: number) => {
    const box = trackRef.current?.getBoundingClientRect();
    if (!box || box.width <= 0) return;
    ctl.setZoomPercent(zoomAtFraction((clientX - box.left) / box.width, min, max));
  };
  const sliderKey = (ev: KeyboardEvent<HTMLDivElement>) => {
    if (ev.key === 'ArrowRight' || ev.key === 'ArrowUp') ctl.zoomIn();
    else if (ev.key === 'ArrowLeft' || ev.key === 'ArrowDown') ctl.zoomOut();
    else if (ev.key === 'Home') ctl.setZoomPercent(min);
    else if (ev.key === 'End') ctl.setZoomPercent(max);
    else return;
    ev.preventDefault();
  };
  const accept = () => {
    const value = parseZoomText(editing ?? '', min, max);
    if (value === null) {
      setError(true);
      return;
    }
    ctl.setZoomPercent(value);
    setEditing(null);
    setError(false);
  };
  const giveUp = () => {
    setEditing(null);
    setError(false);
  };
  const fieldKey = (ev: KeyboardEvent<HTMLInputElement>) => {
    if (ev.key === 'Enter') accept();
    else if (ev.key === 'Escape') giveUp();
    else return;
    ev.preventDefault();
  };

  return (
    // Key presses inside the group are the group's: the editor's shortcuts never see them.
    <div ref={rootRef} className="ql-zoom" role="group" data-keys="local" aria-label={t('editor.zoom.group')} onKeyDown={(ev) => ev.stopPropagation()}>
      <button type="button" aria-label={t('editor.zoom.out')} onClick={() => run('view.zoomOut')}>−</button>
      <div
        ref={trackRef}
        className="ql-zoom__slider"
        role="slider"
        tabIndex={0}
        aria-label={t('editor.zoom.slider')}
        aria-valuemin={Math.round(min)}
        aria-valuemax={Math.round(max)}
        aria-valuenow={rounded}
        aria-valuetext={t('editor.zoom.sliderValue', { percent: rounded })}
        onKeyDown={sliderKey}
        onPointerDown={(ev) => {
          ev.currentTarget.setPointerCapture?.(ev.pointerId);
          setFraction(ev.clientX);
        }}
        onPointerMove={(ev) => {
          if (ev.buttons & 1) setFraction(ev.clientX);
        }}
      >
        <span className="ql-zoom__thumb" style={{ left: `${fraction * 100}%` }} />
      </div>
      <button type="button" aria-label={t('editor.zoom.in')} onClick={() => run('view.zoomIn')}>+</button>
      {editing === null ? (
        <button type="button" className="ql-zoom__percent" onClick={() => setEditing(round2(percent))}>
          {t('editor.zoom.percent', { percent: rounded })}
        </button>
      ) : (
        <input
          ref={fieldRef}
          className="ql-zoom__field"
          aria-label={t('editor.zoom.field')}
          aria-invalid={error || undefined}
          value={editing}
          onChange={(ev) => {
            setEditing(ev.target.value);
            setError(false);
          }}
          onKeyDown={fieldKey}
          onBlur={giveUp}
        />
      )}
      <button type="button" onClick={() => run('view.zoomFit')}>{t('editor.zoom.fit')}</button>
      {error && (
        <p className="ql-zoom__error" role="alert">
          {t('editor.zoom.range', { min: Math.round(min), max: Math.round(max) })}
        </p>
      )}
    </div>
  );
}

/** The notice that squares are too small to see, with a way to zoom in or hide it. */
export function TinySquaresNotice({ ctl, layout }: { ctl: EditorController; layout: LayoutSize }) {
  useViewTick(ctl);
  const dismissed = useUiState(ctl.store, (s) => s.tinyBlocksDismissed);
  const size = ctl.renderer?.cellScreenSize();
  const px = size ? Math.min(size.width, size.height) : 0;
  const notice = tinySquaresNotice(px, { renderer: !!ctl.renderer, layout, dismissed });
  if (!notice) return null;
  const cellsPlural = ctl.t(`noun.cellsPlural.${ctl.doc.pattern.craft}`);
  const text = ctl.t(notice.key, { cellsPlural, px: notice.px });
  return (
    <div className="ql-pill" role="status">
      <span>{notice.key === 'editor.tiny.compact' ? text.charAt(0).toUpperCase() + text.slice(1) : text}</span>
      <button type="button" onClick={() => ctl.zoomToReadable()}>{ctl.t('editor.tiny.zoomIn')}</button>
      <button type="button" onClick={() => ctl.store.set({ tinyBlocksDismissed: true })}>{ctl.t('editor.tiny.hide')}</button>
    </div>
  );
}

/** "Showing where {name} is used" while a colour is highlighted. */
export function HighlightPill({ ctl }: { ctl: EditorController }) {
  const key = useUiState(ctl.store, (s) => s.highlightKey);
  if (key === null) return null;
  return (
    <div className="ql-pill ql-pill--highlight" role="status">
      <span>{ctl.t('editor.highlight.showing', { name: ctl.colorName(key), cells: ctl.cellsText(ctl.colorCount(key)) })}</span>
      <button type="button" onClick={() => ctl.setHighlight(null)}>{ctl.t('editor.highlight.done')}</button>
    </div>
  );
}

/** "Place it" and "Cancel" while a lifted selection floats. */
export function FloatBar({ ctl, run }: { ctl: EditorController; run: (id: string) => void }) {
  const floating = useUiState(ctl.store, (s) => s.floating);
  if (floating !== 'move') return null;
  return (
    <div className="ql-floatbar" role="group" aria-label={ctl.t('editor.float.group')}>
      <button type="button" onClick={() => run('edit.commitFloat')}>{ctl.t('editor.float.place')}</button>
      <button type="button" onClick={() => run('edit.escape')}>{ctl.t('editor.float.cancel')}</button>
    </div>
  );
}

export function ReadOnlyBanner({ ctl }: { ctl: EditorController }) {
  const { readOnly, readOnlyMessage, hideReadOnlyBanner } = ctl.props;
  if (!readOnly || hideReadOnlyBanner) return null;
  return <div className="ql-banner" role="note">{readOnlyMessage || ctl.t('editor.readOnly.banner')}</div>;
}

export function ShowPanelButton({ ctl, onShow }: { ctl: EditorController; onShow: () => void }) {
  return (
    <button type="button" className="ql-show-panel" aria-label={ctl.t('editor.panel.show')} title={ctl.t('editor.panel.show')} onClick={onShow}>
      ⧉
    </button>
  );
}

/** Something the host hands over to show below the canvas (its notices, its guidance): an element or a text, else nothing. */
export function hostNode(value: unknown): ReactNode {
  return isValidElement(value) || (typeof value === 'string' && value !== '') ? (value as ReactNode) : null;
}
