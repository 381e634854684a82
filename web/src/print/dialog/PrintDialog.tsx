// The Print / Export dialog: what to include, sizes, pages, a preview of
// every page, and the print and PDF actions with their progress.
import { useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { DialogFrame } from '../../overlays/DialogFrame';
import { useOverlayContext } from '../../overlays/context';
import type { DialogViewProps } from '../../overlays/dialog-views';
import { useStore } from '../../state';
import type { CanvasLike } from '../../render/types';
import { renderPrintPage } from '../canvas-surface';
import { describePrintPage } from '../paint-print-page';
import { PRINT_SECTIONS } from '../print-settings';
import { pagesToPrint, steersToPdf } from '../output';
import { EXPORT_PACKAGES } from './export-packages';
import { cellMmForPerInch, customStart, PER_INCH, perInchOf } from './cell-size';
import { cellName, NAMED_CELLS, sizesReasonText, writingLanguages, type BrandPlacement, type CellName, type PrintSession, type SizeMode } from './print-session';
import type { ChartMode, PaperSize, Orientation } from '../print-settings';
import { familiesOf, measuredSize, partBackgrounds, tableSizes } from './own-size-table';
import type { TableId } from '../packages/chart-sizing';
import './print-dialog.css';

const PREVIEW_GAP = 24;

function pageAt(session: PrintSession, index: number) {
  let at = index;
  for (const document of session.get().documents) {
    if (at < document.pages.length) return { document, page: at };
    at -= document.pages.length;
  }
  return null;
}

function Preview({ session }: { session: PrintSession }) {
  const { t } = useOverlayContext();
  const state = useStore(session);
  const stage = useRef<HTMLDivElement | null>(null);
  const canvas = useRef<HTMLCanvasElement | null>(null);
  const [box, setBox] = useState({ w: 420, h: 540 });
  useLayoutEffect(() => {
    const el = stage.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setBox({ w: el.clientWidth || 420, h: el.clientHeight || 540 }));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  const current = pageAt(session, state.pageIndex);
  useEffect(() => {
    if (!current || !canvas.current) return;
    const { document } = current;
    const fit = Math.max(0.1, Math.min((box.w - PREVIEW_GAP) / document.width, (box.h - PREVIEW_GAP) / document.height));
    const ratio = typeof window !== 'undefined' ? window.devicePixelRatio || 1 : 1;
    try {
      renderPrintPage(document, current.page, { scale: fit * ratio, canvas: canvas.current as unknown as CanvasLike });
      canvas.current.style.width = `${Math.round(document.width * fit)}px`;
      canvas.current.style.height = `${Math.round(document.height * fit)}px`;
    } catch {
      // A page that cannot be drawn leaves the previous picture; the PDF reports its own failure.
    }
  }, [current, box]);
  const onKeyDown = (e: KeyboardEvent) => {
    if (session.previewKey(e.key)) e.preventDefault();
  };
  const label = current
    ? t('print.preview.alt', { page: state.pageIndex + 1, total: state.pageCount, description: describePrintPage(current.document, current.page) })
    : t('print.preview.none');
  return (
    <div className="ql-print__preview">
      <div ref={stage} className="ql-print__stage" role="group" aria-label={t('print.preview.label')} tabIndex={0} onKeyDown={onKeyDown} data-print-preview data-autofocus>
        {current ? <canvas ref={canvas} role="img" aria-label={label} /> : <p>{label}</p>}
      </div>
      <div className="ql-print__pager">
        <button type="button" className="ql-button" disabled={state.pageIndex <= 0} onClick={() => session.previewKey('PageUp')}>{t('print.preview.previous')}</button>
        <span aria-live="polite" data-print-position>{state.pageCount ? t('print.preview.position', { page: state.pageIndex + 1, total: state.pageCount }) : ''}</span>
        <button type="button" className="ql-button" disabled={state.pageIndex >= state.pageCount - 1} onClick={() => session.previewKey('PageDown')}>{t('print.preview.next')}</button>
      </div>
    </div>
  );
}

function SizeModes({ session }: { session: PrintSession }) {
  const { t } = useOverlayContext();
  const state = useStore(session);
  const modes: [Exclude<SizeMode, 'selected'>, string][] = [['current', t('print.sizes.justMy')], ['all', t('print.sizes.every')]];
  const onKeyDown = (e: KeyboardEvent) => {
    if (!session.sizeModeKey(e.key)) return;
    e.preventDefault();
    const el = (e.currentTarget as HTMLElement).querySelector<HTMLElement>('[aria-checked="true"]');
    el?.focus();
  };
  return (
    <fieldset className="ql-print__group">
      <legend>{t('print.group.sizes')}</legend>
      <div role="radiogroup" aria-label={t('print.group.sizes')} onKeyDown={onKeyDown}>
        {modes.map(([mode, label]) => {
          const on = state.sizeMode === mode || (mode === 'current' && state.sizeMode === 'selected');
          const blocked = mode !== 'current' && !!state.sizesReason;
          return (
            <button key={mode} type="button" role="radio" aria-checked={on} aria-disabled={blocked || undefined} tabIndex={on ? 0 : -1}
              className="ql-print__choice" onClick={() => session.setSizeMode(mode)}>{label}</button>
          );
        })}
      </div>
      {!state.sizesReason && state.sizeMode !== 'all' && state.sizes.length > 0 && (
        <label className="ql-print__fields">
          {t('print.sizes.pickOne')}
          <select value={state.selectedSizes[0] ?? state.currentSize ?? ''} data-size-picker onChange={(e) => session.pickSize(e.currentTarget.value)}>
            {state.currentSize === null && <option value="" disabled />}
            {state.sizes.map((size) => {
              const detail = state.sizeDetails.find((d) => d.size === size);
              return <option key={size} value={size}>{detail ? `${size} — ${t('print.sizes.stitchRows', { cols: detail.cols, rows: detail.rows })}` : size}</option>;
            })}
          </select>
        </label>
      )}
      {state.sizesReason && <p className="ql-print__note">{sizesReasonText(t, state.sizesReason)}</p>}
      <OwnSizeTable session={session} />
      {state.preparing && state.sizeMode !== 'current' && (
        <p className="ql-print__note">{t('print.sizes.preparing', { count: state.sizeMode === 'all' ? state.sizes.length : state.selectedSizes.length })}</p>
      )}
      {state.preparing && <p className="ql-print__note" aria-live="polite">{state.preparing.phase === 'drafting'
        ? t('print.prepare.size', { done: state.preparing.done, total: state.preparing.total })
        : t('print.prepare.pages', { done: state.preparing.done, total: state.preparing.total })}</p>}
      {!state.preparing && state.packageSizes && (
        <p className="ql-print__note">{state.packageSizes.length === 0 ? t('print.sizes.empty') : t('print.sizes.summary', { count: state.packageSizes.length, pages: state.pageCount })}</p>
      )}
      <Skipped session={session} />
    </fieldset>
  );
}

/** The maker's own size table: its family or own lines, the size the chart is, its background, and remembering it in the chart. */
function OwnSizeTable({ session }: { session: PrintSession }) {
  const { t } = useOverlayContext();
  const state = useStore(session);
  const id = useId();
  const table = state.ownTable;
  const { pattern, readOnly } = session.chart;
  // Each layer's squares are copied to tell its background, so only when the parts can have changed.
  const parts = useMemo(() => (table ? partBackgrounds(table, pattern) : []), [table?.layerPieces, table?.backgrounds, pattern]);
  if (!table) return null;
  const sizes = tableSizes(table);
  const measured = measuredSize(pattern);
  const problem = state.ownTableProblem;
  return (
    <div className="ql-print__fields" role="group" aria-label={t('print.sizes.ownDesign')} data-own-size-table>
      <strong>{t('print.sizes.ownDesign')}</strong>
      <p className="ql-print__note">{measured ? t('print.sizes.measured', { width: measured.width, length: measured.height, unit: measured.unit }) : t('print.sizes.needGauge')}</p>
      <label>{t('print.sizes.tableFamily')}{' '}
        <select value={table.family} data-table-family onChange={(e) => session.setOwnTable({ family: e.currentTarget.value as TableId })}>
          {familiesOf(table).map((family) => <option key={family} value={family}>{t(`print.sizes.table.${family}`)}</option>)}
        </select>
      </label>
      {table.family === 'custom' && (
        <label>{t('print.sizes.customLines')}
          <textarea rows={4} value={table.customText} aria-describedby={`${id}-help`} data-custom-lines
            onChange={(e) => session.setOwnTable({ customText: e.currentTarget.value })} />
          <span id={`${id}-help`} className="ql-print__note">{t('print.sizes.customHelp')}</span>
        </label>
      )}
      {sizes.kind === 'invalid' && table.customText.trim() !== '' && <p className="ql-print__warning" role="status">{t('print.sizes.invalidTable', { line: sizes.line })}</p>}
      {sizes.kind === 'ok' && (
        <label>{t('print.sizes.confirmSize')}{' '}
          <select value={table.confirmSize ?? ''} data-confirm-size onChange={(e) => session.setOwnTable({ confirmSize: e.currentTarget.value })}>
            {table.confirmSize === null && <option value="" disabled />}
            {sizes.sizes.map((size) => <option key={size.id} value={size.id}>{size.label}</option>)}
          </select>
        </label>
      )}
      <label className="ql-print__check">
        <input type="checkbox" checked={table.layerPieces} data-layer-pieces onChange={(e) => session.setOwnTable({ layerPieces: e.currentTarget.checked })} />
        {t('print.sizes.layerPieces')}
      </label>
      {parts.some((part) => part.ambiguous) && <p className="ql-print__note">{t('print.sizes.ambiguousBackground')}</p>}
      {parts.filter((part) => part.ambiguous).map((part) => (
        <label key={part.index}>{part.name === null ? t('print.sizes.background') : t('print.sizes.partBackground', { part: part.name })}{' '}
          <select value={part.background ?? ''} data-background={part.index}
            onChange={(e) => session.setOwnTable({ background: { part: part.index, key: Number(e.currentTarget.value) } })}>
            {part.background === null && <option value="" disabled />}
            {pattern.palette.map((entry) => <option key={entry.key} value={entry.key}>{entry.name || entry.abbrev || String(entry.key)}</option>)}
          </select>
        </label>
      ))}
      {problem && <p className="ql-print__warning" role="alert">{t(problem.key, { line: problem.line ?? 1 })}</p>}
      {!readOnly && <button type="button" className="ql-button" data-remember-table onClick={() => session.rememberTable()}>{t('print.sizes.rememberTable')}</button>}
    </div>
  );
}

function Include({ session }: { session: PrintSession }) {
  const { t } = useOverlayContext();
  const state = useStore(session);
  const onKeyDown = (e: KeyboardEvent) => {
    const at = EXPORT_PACKAGES.indexOf(state.packageChoice as never);
    const step = e.key === 'ArrowDown' || e.key === 'ArrowRight' ? 1 : e.key === 'ArrowUp' || e.key === 'ArrowLeft' ? -1 : 0;
    if (!step) return;
    e.preventDefault();
    const next = EXPORT_PACKAGES[((at < 0 ? 0 : at + step) + EXPORT_PACKAGES.length) % EXPORT_PACKAGES.length]!;
    session.choosePackage(next);
    (e.currentTarget as HTMLElement).querySelector<HTMLElement>(`[data-package="${next}"]`)?.focus();
  };
  return (
    <fieldset className="ql-print__group">
      <legend>{t('print.group.include')}</legend>
      <div role="radiogroup" aria-label={t('print.package.label')} onKeyDown={onKeyDown}>
        {EXPORT_PACKAGES.map((name, i) => {
          const on = state.packageChoice === name;
          const focusable = on || (state.packageChoice === 'custom' && i === 0);
          return (
            <button key={name} type="button" role="radio" aria-checked={on} tabIndex={focusable ? 0 : -1} data-package={name}
              className="ql-print__choice" title={t(`print.package.${name}.detail`)} onClick={() => session.choosePackage(name)}>
              {t(`print.package.${name}`)}
            </button>
          );
        })}
      </div>
      {(state.packageRefusal ?? state.choiceReason) && <p className="ql-print__note" role="status">{t((state.packageRefusal ?? state.choiceReason)!)}</p>}
      <div className="ql-print__sections">
        {PRINT_SECTIONS.map((section) => (
          <label key={section} className="ql-print__check">
            <input type="checkbox" checked={state.settings.sections[section]} data-section={section}
              onChange={(e) => session.setSection(section, e.currentTarget.checked)} />
            {t(`print.section.${section}`)}
          </label>
        ))}
      </div>
      {!Object.values(state.settings.sections).some(Boolean) && <p className="ql-print__warning" role="status">{t('print.empty')}</p>}
      {state.settings.sections.cover && session.offersFinishedCover && <CoverLookChoice session={session} />}
      {state.settings.sections.instructions && <WrittenIn session={session} />}
    </fieldset>
  );
}

/** What the cover shows: the chart, or the piece in its finished look. */
function CoverLookChoice({ session }: { session: PrintSession }) {
  const { t } = useOverlayContext();
  const { coverLook, coverFallback } = useStore(session);
  return (
    <>
      <label className="ql-print__fields">
        {t('print.cover.look')}
        <select value={coverLook} data-option="coverLook" onChange={(e) => session.setCoverLook(e.currentTarget.value === 'finished' ? 'finished' : 'chart')}>
          <option value="chart">{t('print.cover.look.chart')}</option>
          <option value="finished">{t('print.cover.look.finished')}</option>
        </select>
      </label>
      {coverLook === 'finished' && coverFallback && <p className="ql-print__note" role="status">{t('print.cover.finishedUnavailable')}</p>}
    </>
  );
}

/** Sizes left out of the package: one inline, several in a list headed by the first. */
function Skipped({ session }: { session: PrintSession }) {
  const { t } = useOverlayContext();
  const { excluded } = useStore(session);
  const line = (e: (typeof excluded)[number]) => `${t('print.sizes.skipped', { size: e.size })} — ${t(`print.sizes.issue.${e.code}`)}`;
  if (excluded.length === 0) return null;
  if (excluded.length === 1) return <p className="ql-print__warning" role="status">{line(excluded[0]!)}</p>;
  return (
    <Disclosure className="ql-print__warning" label={line(excluded[0]!)}>
      <ul>{excluded.slice(1).map((e) => <li key={`${e.size}:${e.pieceId ?? ''}:${e.code}`}>{line(e)}</li>)}</ul>
    </Disclosure>
  );
}

function ScopeChoice({ session }: { session: PrintSession }) {
  const { t } = useOverlayContext();
  const state = useStore(session);
  if (!session.hasGarment) return null;
  const scopes = ['piece', 'garment'] as const;
  const onKeyDown = (e: KeyboardEvent) => {
    if (!['ArrowDown', 'ArrowRight', 'ArrowUp', 'ArrowLeft'].includes(e.key)) return;
    e.preventDefault();
    const next = state.scope === 'piece' ? 'garment' : 'piece';
    session.setScope(next);
    (e.currentTarget as HTMLElement).querySelector<HTMLElement>(`[data-scope="${next}"]`)?.focus();
  };
  return (
    <fieldset className="ql-print__group">
      <legend>{t('print.scope')}</legend>
      <div role="radiogroup" aria-label={t('print.scope')} onKeyDown={onKeyDown}>
        {scopes.map((scope) => (
          <button key={scope} type="button" role="radio" aria-checked={state.scope === scope} tabIndex={state.scope === scope ? 0 : -1}
            data-scope={scope} className="ql-print__choice" onClick={() => session.setScope(scope)}>{t(`print.scope.${scope}`)}</button>
        ))}
      </div>
    </fieldset>
  );
}

function ChartGroup({ session }: { session: PrintSession }) {
  const { t } = useOverlayContext();
  const state = useStore(session);
  const { settings } = state;
  const size = settings.sizing === 'cell' ? cellName(settings.cellMm) : settings.sizing;
  const chooseSize = (value: string) => {
    if (value === 'fitPage' || value === 'perPage') session.setChartOptions({ sizing: value });
    else if (Object.hasOwn(NAMED_CELLS, value)) session.setChartOptions({ sizing: 'cell', cellMm: NAMED_CELLS[value as CellName] });
    else if (value === 'custom' && size !== 'custom') {
      session.setChartOptions({ sizing: 'cell', cellMm: cellMmForPerInch(customStart(settings.cellMm, Object.values(NAMED_CELLS)))! });
    }
  };
  const choosePerInch = (value: number) => {
    const cellMm = cellMmForPerInch(value);
    if (cellMm !== null && Math.abs(cellMm - settings.cellMm) > 1e-9) session.setChartOptions({ sizing: 'cell', cellMm });
  };
  return (
    <fieldset className="ql-print__group">
      <legend>{t('print.group.chart')}</legend>
      <div className="ql-print__fields">
        <label>{t('print.style')}{' '}
          <select value={settings.mode} onChange={(e) => session.setChartOptions({ mode: e.currentTarget.value as ChartMode })}>
            {(['blocks', 'symbols', 'blocksSymbols'] as const).map((m) => <option key={m} value={m}>{t(`print.style.${m}`)}</option>)}
          </select>
        </label>
        <label>{t('print.cellSize')}{' '}
          <select value={size} onChange={(e) => chooseSize(e.currentTarget.value)}>
            {(Object.keys(NAMED_CELLS) as CellName[]).map((n) => <option key={n} value={n}>{t(`print.cellSize.${n}`)}</option>)}
            <option value="custom">{t('print.cellSize.custom')}</option>
            <option value="fitPage">{t('print.cellSize.fitPage')}</option>
            <option value="perPage">{t('print.cellSize.perPage')}</option>
          </select>
        </label>
        {size === 'custom' && (
          <label>{t('print.cellSize.perInch')}{' '}
            <input type="number" min={PER_INCH.min} max={PER_INCH.max} step={PER_INCH.step} value={perInchOf(settings.cellMm)} data-per-inch
              onChange={(e) => choosePerInch(e.currentTarget.valueAsNumber)} />
          </label>
        )}
        <label>{t('print.paper')}{' '}
          <select value={settings.paper} onChange={(e) => session.setChartOptions({ paper: e.currentTarget.value as PaperSize })}>
            {(['letter', 'a4'] as const).map((p) => <option key={p} value={p}>{t(`print.paper.${p}`)}</option>)}
          </select>
        </label>
        <label>{t('print.orientation')}{' '}
          <select value={settings.orientation} onChange={(e) => session.setChartOptions({ orientation: e.currentTarget.value as Orientation })}>
            {(['portrait', 'landscape'] as const).map((o) => <option key={o} value={o}>{t(`print.orientation.${o}`)}</option>)}
          </select>
        </label>
      </div>
      {state.symbols === 'fixable' && (
        <div className="ql-print__note" role="status">
          <p>{t('print.style.tooSmall')}</p>
          <button type="button" className="ql-button" onClick={() => session.fitSymbols()}>{t('print.style.fit')}</button>
        </div>
      )}
      {state.symbols === 'noFix' && <p className="ql-print__note" role="status">{t('print.style.noSymbols')}</p>}
    </fieldset>
  );
}

/**
 * A heading button that shows or hides what follows. The hidden part is not
 * rendered at all, so the dialog's Tab cycle never lands on a control no one can see.
 */
function Disclosure({ label, className, children }: { label: string; className: string; children: ReactNode }) {
  const [open, setOpen] = useState(false);
  const id = useId();
  return (
    <div className={className}>
      <button type="button" className="ql-print__disclosure" aria-expanded={open} aria-controls={id} onClick={() => setOpen(!open)}>{label}</button>
      {open && <div id={id}>{children}</div>}
    </div>
  );
}

function MoreOptions({ session }: { session: PrintSession }) {
  const { t } = useOverlayContext();
  const { settings } = useStore(session);
  const flags = ['pageMap', 'keyOnChartPages', 'bwSheet', 'pieceNames', 'dyeLots'] as const;
  return (
    <Disclosure className="ql-print__group" label={t('print.more')}>
      <Colorways session={session} />
      <label className="ql-print__check">
        <input type="checkbox" checked={settings.fillChartPages !== false} onChange={(e) => session.setChartOptions({ fillChartPages: e.currentTarget.checked })} />
        {t('print.option.fillChartPages')}
      </label>
      {flags.map((flag) => (
        <label key={flag} className="ql-print__check">
          <input type="checkbox" checked={settings[flag]} data-option={flag} onChange={(e) => session.setPageOptions({ [flag]: e.currentTarget.checked })} />
          {t(`print.option.${flag}`)}
        </label>
      ))}
      <label className="ql-print__check">
        <input type="checkbox" checked={settings.noStitch === 'blank'} onChange={(e) => session.setPageOptions({ noStitch: e.currentTarget.checked ? 'blank' : 'shaded' })} />
        {t('print.option.blankNoStitch')}
      </label>
      <label className="ql-print__check">
        {t('print.option.overlap')}{' '}
        <input type="number" min={0} max={10} value={settings.overlap} onChange={(e) => session.setPageOptions({ overlap: Number.parseInt(e.currentTarget.value, 10) })} />
      </label>
    </Disclosure>
  );
}

/** Which of the chart's colorways print: the one in use (stored as "active"), another, or every one. */
function Colorways({ session }: { session: PrintSession }) {
  const { t } = useOverlayContext();
  const { settings } = useStore(session);
  const choices = session.colorwayChoices();
  if (choices.length === 0) return null;
  const inUse = choices.find((c) => c.active) ?? choices[0]!;
  const value = settings.colorwayId === 'all' || choices.some((c) => c.id === settings.colorwayId) ? settings.colorwayId : inUse.id;
  return (
    <label className="ql-print__fields">
      {t('print.colorway')}
      <select value={value} data-option="colorway" onChange={(e) => {
        const id = e.currentTarget.value;
        session.setChartOptions({ colorwayId: id === inUse.id ? 'active' : id });
      }}>
        {choices.map((c) => <option key={c.id} value={c.id}>{c.name}</option>)}
        <option value="all">{t('print.colorway.all')}</option>
      </select>
    </label>
  );
}

function WrittenIn({ session }: { session: PrintSession }) {
  const { t } = useOverlayContext();
  const state = useStore(session);
  const languages = writingLanguages();
  const chosen = languages.find((l) => l.id === state.choice.lang) ?? languages[0]!;
  return (
    <div className="ql-print__language">
      <label>{t('print.writtenIn')}{' '}
        <select value={chosen.id} onChange={(e) => session.setLanguage(e.currentTarget.value)}>
          {languages.map((l) => <option key={l.id} value={l.id}>{l.preview ? `${l.nativeName} — ${t('print.writtenIn.preview')}` : l.nativeName}</option>)}
        </select>
      </label>
      {chosen.regions.length > 1 && (
        <label>{t('print.writtenIn.convention')}{' '}
          <select value={state.choice.region ?? chosen.regions[0]!.id} onChange={(e) => session.setLanguage(chosen.id, e.currentTarget.value)}>
            {chosen.regions.map((r) => <option key={r.id} value={r.id}>{r.label}</option>)}
          </select>
        </label>
      )}
      {chosen.preview && <p className="ql-print__note">{t('print.writtenIn.previewNote')}</p>}
    </div>
  );
}

function BrandWhere({ session }: { session: PrintSession }) {
  const { t } = useOverlayContext();
  const state = useStore(session);
  const places: BrandPlacement[] = ['off', 'cover', 'everyPage'];
  const onKeyDown = (e: KeyboardEvent) => {
    const at = places.indexOf(state.placement);
    const step = e.key === 'ArrowDown' || e.key === 'ArrowRight' ? 1 : e.key === 'ArrowUp' || e.key === 'ArrowLeft' ? -1 : 0;
    if (!step) return;
    e.preventDefault();
    const next = places[(at + step + places.length) % places.length]!;
    session.setPlacement(next);
    (e.currentTarget as HTMLElement).querySelector<HTMLElement>(`[data-place="${next}"]`)?.focus();
  };
  return (
    <fieldset className="ql-print__group">
      <legend>{t('brand.print.where')}</legend>
      <div role="radiogroup" aria-label={t('brand.print.where')} onKeyDown={onKeyDown}>
        {places.map((place) => (
          <button key={place} type="button" role="radio" aria-checked={state.placement === place} tabIndex={state.placement === place ? 0 : -1}
            data-place={place} className="ql-print__choice" onClick={() => session.setPlacement(place)}>{t(`brand.print.where.${place}`)}</button>
        ))}
      </div>
      {state.placement === 'cover' && !state.settings.sections.cover && <p className="ql-print__note">{t('brand.print.where.noCover')}</p>}
    </fieldset>
  );
}

function Pages({ session }: { session: PrintSession }) {
  const { t } = useOverlayContext();
  const state = useStore(session);
  const { range, pageCount } = state;
  const selected = pagesToPrint(state.documents, range).length;
  const number = (value: string, fallback: number) => { const n = Number.parseInt(value, 10); return Number.isFinite(n) ? n : fallback; };
  return (
    <fieldset className="ql-print__group">
      <legend>{t('print.group.page')}</legend>
      <label className="ql-print__check">
        <input type="radio" name="ql-print-range" checked={range.mode === 'all'} onChange={() => session.setRange({ mode: 'all', from: 1, to: Math.max(1, pageCount) })} />
        {t('print.range.all')}
      </label>
      <label className="ql-print__check">
        <input type="radio" name="ql-print-range" checked={range.mode === 'range'} onChange={() => session.setRange({ ...range, mode: 'range' })} />
        {t('print.range.some')}
      </label>
      {range.mode === 'range' && (
        <div className="ql-print__range">
          <label>{t('print.range.from')} <input type="number" min={1} max={pageCount} value={range.from} onChange={(e) => session.setRange({ ...range, from: number(e.currentTarget.value, range.from) })} /></label>
          <label>{t('print.range.to')} <input type="number" min={1} max={pageCount} value={range.to} onChange={(e) => session.setRange({ ...range, to: number(e.currentTarget.value, range.to) })} /></label>
          <p className="ql-print__note">{t('print.range.mandatoryNote')}</p>
        </div>
      )}
      {steersToPdf(selected) && (
        <div className="ql-print__steer" role="status">
          <p>{t('print.steer', { count: selected })}</p>
          <button type="button" className="ql-button" onClick={() => void session.savePdf()}>{t('print.steer.pdf')}</button>
        </div>
      )}
    </fieldset>
  );
}

export function PrintDialog({ dialog, close }: DialogViewProps) {
  const { t } = useOverlayContext();
  const session = dialog.session as PrintSession;
  // Copies for buyers of what the dialog shows, where the program offers them.
  const openBuyerCopies = typeof dialog.openBuyerCopies === 'function' ? (dialog.openBuyerCopies as () => void) : null;
  /** The time-lapse video of the same chart, when videos are switched on. */
  const openTimelapse = typeof dialog.openTimelapse === 'function' ? (dialog.openTimelapse as () => void) : null;
  const state = useStore(session);
  useEffect(() => {
    void session.open();
  }, [session]);
  const finish = () => {
    session.close();
    close();
  };
  // Ctrl+P (Cmd+P on macOS) prints while the dialog is open, wherever its focus is; a held key prints once.
  useEffect(() => {
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || e.altKey || e.key.toLowerCase() !== 'p') return;
      e.preventDefault();
      e.stopPropagation();
      if (!e.repeat) void session.print();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [session]);
  const busy = state.action !== null;
  const usable = state.status === 'ready' && state.documents.length > 0;
  const status = state.action
    ? `${t(state.action.kind === 'print' ? 'print.status.printing' : 'print.status.saving')} ${t('print.status.progress', { done: state.action.done, total: state.action.total })}`
    : '';
  return (
    <DialogFrame
      kind="print"
      className="ql-print"
      title={t('print.title')}
      onClose={finish}
      startButtons={busy ? <button type="button" className="ql-button" onClick={() => session.stopAction()}>{t('print.action.stop')}</button> : null}
      buttons={state.status === 'fontsFailed' ? null : (
        <>
          <span className="ql-print__status" role="status" aria-live="polite">{status}</span>
          {openTimelapse && (
            <button type="button" className="ql-button" disabled={busy} data-print-action="timelapse" onClick={() => { finish(); openTimelapse(); }}>{t('print.action.timelapse')}</button>
          )}
          <button type="button" className="ql-button" disabled={!usable} aria-disabled={busy || undefined} data-print-action="print" onClick={() => void session.print()}>{t('print.action.print')}</button>
          {openBuyerCopies && (
            <button type="button" className="ql-button" disabled={!usable || state.preparing !== null} aria-disabled={busy || undefined} data-print-action="buyerCopies" onClick={() => { if (!busy) openBuyerCopies(); }}>{t('print.action.buyerCopies')}</button>
          )}
          <button type="button" className="ql-button ql-button--primary" disabled={!usable} aria-disabled={busy || undefined} data-print-action="pdf" onClick={() => void session.savePdf()}>{t('print.action.pdf')}</button>
          {session.hasExports && <PictureActions session={session} disabled={state.status !== 'ready'} busy={busy} />}
        </>
      )}
    >
      <div className="ql-print__layout">
        {state.status === 'fontsFailed' ? <p role="alert">{t('print.error.fonts')}</p> : (
          <>
            <div className="ql-print__options">
              <ScopeChoice session={session} />
              <Include session={session} />
              <ChartGroup session={session} />
              <SizeModes session={session} />
              <Pages session={session} />
              <BrandWhere session={session} />
              <MoreOptions session={session} />
              {state.prepareError && (
                <div className="ql-print__warning" role="alert">
                  <p>{state.prepareError}</p>
                  <button type="button" className="ql-button" onClick={() => session.retry()}>{t('print.prepare.retry')}</button>
                </div>
              )}
            </div>
            <Preview session={session} />
          </>
        )}
      </div>
    </DialogFrame>
  );
}

/** The further exports: the chart as a PNG or JPEG picture, and the shop pictures. */
function PictureActions({ session, disabled, busy }: { session: PrintSession; disabled: boolean; busy: boolean }) {
  const { t } = useOverlayContext();
  const [format, setFormat] = useState<'png' | 'jpeg'>('png');
  return (
    <>
      <select aria-label={t('print.pictureFormat')} value={format} onChange={(e) => setFormat(e.currentTarget.value === 'jpeg' ? 'jpeg' : 'png')}>
        <option value="png">{t('shop.format.png')}</option>
        <option value="jpeg">{t('shop.format.jpeg')}</option>
      </select>
      <button type="button" className="ql-button" disabled={disabled} aria-disabled={busy || undefined} data-print-action="picture"
        onClick={() => void session.savePicture(format)}>{t('print.action.picture')}</button>
      <button type="button" className="ql-button" disabled={disabled} data-print-action="shopPictures"
        onClick={() => session.openShopPictures()}>{t('print.action.shopPictures')}</button>
    </>
  );
}
