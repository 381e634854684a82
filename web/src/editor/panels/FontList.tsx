/**
 * The font list the text panel's font field opens: every font the user can
 * letter with, grouped by where it comes from, with the kind switch, the
 * filter words, the "only clear" switch, a badge for each font at the text
 * size, stars for favourites, the ends of the "yours" group, the selected
 * row's details and the way into the font browser.
 */
import { useEffect, useId, useRef, useState, useSyncExternalStore, type DragEvent, type KeyboardEvent } from 'react';
import { FontFilePanel, PLAIN_LETTERING, renderLettering, type LetteringSource, type OutlineFace } from '../../fonts';
import { fontBadge, fontListGroups, fontsToMeasure, stitchSource, type FontGroupId, type FontKind, type FontListEntry } from '../../lettering';
import type { EditorController } from '../canvas/controller';
import { chooseFont, editorFonts, fontListOf, fontsRevision, letteringOf, measureFailed, requestMeasures, setFontListOpen, subscribeFonts } from '../font-choice';
import { importFont, showFontStart } from '../font-lab';
import { useUiState } from '../react-bindings';
import { textSpecOf } from '../text-place';
import { browseCatalogue, openBrowseFonts } from '../font-get';
import { faceWordsDrawing, paintFaceWords } from '../font-face-words';

const KINDS: readonly FontKind[] = ['blocky', 'sans', 'serif', 'display', 'script', 'mono'];
const GROUPS: readonly FontGroupId[] = ['favorites', 'recents', 'stitching', 'yours', 'downloaded', 'computer'];

/** The first line of the words (at most 40 characters), else "Emma". */
export function sampleWords(text: string): string {
  const first = [...(text.split('\n')[0] ?? '')].slice(0, 40).join('');
  return first.trim() === '' ? 'Emma' : first;
}

export function FontList({ ctl }: { ctl: EditorController }) {
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const query = useUiState(ctl.store, (s) => s.fontQuery);
  useUiState(ctl.store, (s) => s.textSpec);
  useSyncExternalStore((listener) => subscribeFonts(ctl, listener), () => fontsRevision(ctl));
  const [kind, setKind] = useState<FontKind | 'all'>('all');
  const [onlyClear, setOnlyClear] = useState(false);
  const [folded, setFolded] = useState<ReadonlySet<FontGroupId>>(new Set());
  const filterRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const ids = { title: useId(), filter: useId(), kind: useId(), onlyClear: useId() };
  const lettering = letteringOf(ctl);
  const spec = textSpecOf(ctl);
  const entries = fontListOf(ctl);
  const prefs = lettering?.prefs.getState() ?? { favorites: [], recents: [] };
  const size = spec.sizeRows;
  const cellsPlural = t(`noun.cellsPlural.${ctl.doc.pattern.craft}`);
  const { groups, count } = fontListGroups(entries, {
    favourites: prefs.favorites, recents: prefs.recents, recentCount: lettering?.config().recentFonts ?? 5, kind, filter: query, onlyClear, size,
    groupWords: Object.fromEntries(GROUPS.map((g) => [g, t(`fonts.group.${g}`)])),
    kindWords: Object.fromEntries(KINDS.map((k) => [k, t(`fonts.kind.${k}`)])),
  });
  const shown = groups.flatMap((g) => g.entries);

  // Opening asks for every unmeasured font, last first, so the cache (newest
  // first) measures them in list order; the filter takes the typing.
  useEffect(() => {
    requestMeasures(ctl, fontsToMeasure(fontListOf(ctl)));
    filterRef.current?.focus();
    // The current font's row in its own group sits in the middle.
    const current = listRef.current?.querySelector<HTMLElement>(`[data-home-row][data-font-id="${CSS.escape(textSpecOf(ctl).alphabetId)}"]`);
    current?.scrollIntoView?.({ block: 'center' });
  }, [ctl]);

  const close = () => setFontListOpen(ctl, false);
  const onKey = (ev: KeyboardEvent<HTMLElement>) => {
    if (ev.key !== 'Escape') return;
    ev.preventDefault();
    ev.stopPropagation();
    close();
  };
  const onFilterKey = (ev: KeyboardEvent<HTMLInputElement>) => {
    if (ev.key !== 'Enter') return;
    ev.preventDefault();
    const first = shown[0];
    if (first) chooseFont(ctl, first.id);
  };
  const onDrop = (ev: DragEvent<HTMLElement>) => {
    const files = [...(ev.dataTransfer?.files ?? [])];
    if (files.length === 0) return;
    ev.preventDefault();
    void editorFonts(ctl).flows?.dropFontFiles(files.map((f) => ({ name: f.name, bytes: async () => new Uint8Array(await f.arrayBuffer()) })));
  };
  const badgeText = (e: FontListEntry) => {
    const badge = fontBadge(e, size);
    if (badge === 'checking') return measureFailed(ctl, e.id) ? '' : t('fonts.badge.checking');
    if (badge === 'clear') return t('fonts.badge.clearAt', { size });
    const min = e.bitmap ? e.bitmap.height : e.minRows;
    return min === null || min === undefined ? t('fonts.badge.clearFromMax') : t('fonts.badge.clearFrom', { min });
  };
  const catalogue = browseCatalogue(ctl);
  const nothing = shown.length === 0;
  const scanning = lettering?.systemFonts?.getState().status === 'loading';

  return (
    <div className="ql-font-list" role="dialog" aria-labelledby={ids.title} onKeyDown={onKey} onDragOver={(e) => e.preventDefault()} onDrop={onDrop}>
      <div className="ql-font-list__head">
        <h3 id={ids.title}>{t('fonts.list.title')}</h3>
        <span role="status">{t('fonts.list.count', { count })}</span>
        <button type="button" onClick={close}>{t('fonts.list.close')}</button>
      </div>
      <label htmlFor={ids.filter} className="ql-opt__label">{t('fonts.list.filter')}</label>
      <input ref={filterRef} id={ids.filter} type="search" value={query} onChange={(e) => ctl.store.set({ fontQuery: e.target.value })} onKeyDown={onFilterKey} />
      <label className="ql-opt__label" htmlFor={ids.kind}>{t('fonts.list.kind')}</label>
      <select id={ids.kind} value={kind} onChange={(e) => setKind(e.target.value as FontKind | 'all')}>
        <option value="all">{t('fonts.kind.all')}</option>
        {KINDS.map((k) => <option key={k} value={k}>{t(`fonts.kind.${k}`)}</option>)}
      </select>
      <label>
        <input id={ids.onlyClear} type="checkbox" checked={onlyClear} onChange={(e) => setOnlyClear(e.target.checked)} /> {t('fonts.list.onlyClear', { size, cellsPlural })}
      </label>
      {scanning && <p className="ql-caption" role="status">{t('fonts.list.scanning')}</p>}
      {nothing && (
        <p className="ql-caption" role="status">{query.trim() !== '' ? t('fonts.list.noMatch', { query: query.trim() }) : onlyClear ? t('fonts.list.noneClear') : ''}</p>
      )}
      <div className="ql-font-list__groups" ref={listRef}>
        {groups.map((g) => {
          const open = !folded.has(g.id);
          return (
            <section key={g.id} className="ql-font-list__group" aria-label={t(`fonts.group.${g.id}`)}>
              <h4>
                <button type="button" aria-expanded={open} onClick={() => setFolded((f) => {
                  const next = new Set(f);
                  if (open) next.add(g.id);
                  else next.delete(g.id);
                  return next;
                })}>{t(`fonts.group.${g.id}`)}</button>
              </h4>
              {open && (
                <ul>
                  {g.entries.map((e) => (
                    <FontRow key={e.id} ctl={ctl} entry={e} homeRow={g.id === e.home} current={e.id === spec.alphabetId} badge={badgeText(e)} words={sampleWords(spec.text)} />
                  ))}
                  {g.id === 'yours' && <YoursEnds ctl={ctl} />}
                </ul>
              )}
            </section>
          );
        })}
      </div>
      <SelectedDetails ctl={ctl} entry={entries.find((e) => e.id === spec.alphabetId) ?? null} />
      {catalogue && (
        <div className="ql-font-list__browse">
          <button type="button" onClick={() => openBrowseFonts(ctl)}>{t('fonts.list.browse')}</button>
          <span className="ql-caption">{t('fonts.list.browseNote', { count: catalogue.getState().families.length })}</span>
        </div>
      )}
    </div>
  );
}

function FontRow({ ctl, entry, homeRow, current, badge, words }: { ctl: EditorController; entry: FontListEntry; homeRow: boolean; current: boolean; badge: string; words: string }) {
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const lettering = letteringOf(ctl);
  const starred = lettering?.prefs.isFavorite(entry.id) ?? false;
  const status = entry.bitmap ? 'ready' : (editorFonts(ctl).loader?.status(entry.id) ?? 'ready');
  const unreadable = status === 'missing' || status === 'failed';
  return (
    <li className="ql-font-list__row" data-font-id={entry.id} {...(homeRow ? { 'data-home-row': '' } : {})}>
      <button type="button" aria-pressed={current} onClick={() => chooseFont(ctl, entry.id)}>
        <span className="ql-font-list__name">{entry.name}</span>
        {unreadable || entry.bitmap
          ? <span className="ql-font-list__words">{unreadable ? t('fonts.list.cantRead') : words}</span>
          : <FaceWords id={entry.id} words={words} face={() => editorFonts(ctl).loader?.get(entry.id) ?? null} revision={fontsRevision(ctl)} />}
        {!unreadable && <StitchedPreview ctl={ctl} entry={entry} words={words} />}
        {badge && <span className="ql-font-list__badge">{badge}</span>}
        {entry.note && <span className="ql-caption">{t(entry.note.key, entry.note.vars)}</span>}
      </button>
      {lettering && (
        <button type="button" className="ql-font-list__star" aria-pressed={starred} aria-label={t('fonts.list.star', { name: entry.name })} onClick={() => lettering.prefs.toggleFavorite(entry.id)}>
          {starred ? '★' : '☆'}
        </button>
      )}
    </li>
  );
}

/** Squares drawn per stitch in a row's preview. */
const PREVIEW_PX = 2;
/** Rows start lettering their preview once this close to view. */
const PREVIEW_MARGIN_PX = 200;

/** The first 24 characters of the words lettered at the text size in the chart's colours: a stitch font at the nearest whole multiple of its height, an outline font once its face is loaded. */
function StitchedPreview({ ctl, entry, words }: { ctl: EditorController; entry: FontListEntry; words: string }) {
  const size = textSpecOf(ctl).sizeRows;
  fontsRevision(ctl);
  const source = (): { source: LetteringSource; sizeRows: number } | null => {
    if (entry.bitmap) return { source: stitchSource(entry.bitmap), sizeRows: entry.bitmap.height * Math.max(1, Math.round(size / entry.bitmap.height)) };
    const face = editorFonts(ctl).loader?.get(entry.id) ?? null;
    return face && { source: { kind: 'outline', face }, sizeRows: size };
  };
  return <StitchCanvas ctl={ctl} id={entry.id} words={words} letter={source} revision={fontsRevision(ctl)} />;
}

/**
 * Words lettered as stitches on a small canvas once it comes within 200
 * pixels of view; `letter` gives the source and size then (or nothing yet).
 */
export function StitchCanvas({ ctl, id, words, letter, revision }: {
  ctl: EditorController; id: string; words: string; revision: number;
  letter: () => { source: LetteringSource; sizeRows: number } | null;
}) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const near = useNearView(canvas);
  const spec = textSpecOf(ctl);
  const lettering = near ? letter() : null;
  useEffect(() => {
    const el = canvas.current;
    if (!el) return;
    const drawn = lettering && letterWords(ctl, lettering.source, words, lettering.sizeRows, spec.bold, spec.key);
    el.width = drawn ? drawn.cols * PREVIEW_PX : 0;
    el.height = drawn ? drawn.rows * PREVIEW_PX : 0;
    const g = el.getContext('2d');
    if (!drawn || !g) return;
    const colours = new Map(ctl.doc.pattern.palette.map((p) => [p.key, `rgb(${p.rgb.r},${p.rgb.g},${p.rgb.b})`] as const));
    for (let i = 0; i < drawn.cells.length; i++) {
      const key = drawn.cells[i]!;
      if (!key) continue;
      g.fillStyle = colours.get(key) ?? '#000';
      g.fillRect((i % drawn.cols) * PREVIEW_PX, Math.floor(i / drawn.cols) * PREVIEW_PX, PREVIEW_PX, PREVIEW_PX);
    }
    // `lettering` is made afresh each render: what it stands for is the font, whether it is there yet, the size and the revision.
  }, [near, ctl, id, words, lettering?.sizeRows, lettering === null, spec.bold, spec.key, revision]);
  return <canvas ref={canvas} className="ql-font-list__stitches" aria-hidden="true" data-preview={id} />;
}

/** True once the element has come within 200 pixels of view (at once where the platform cannot tell). */
function useNearView(element: { current: Element | null }): boolean {
  const [near, setNear] = useState(false);
  useEffect(() => {
    const el = element.current;
    if (!el || typeof IntersectionObserver === 'undefined') {
      setNear(true);
      return undefined;
    }
    const seen = new IntersectionObserver((items) => {
      if (items.some((i) => i.isIntersecting)) {
        setNear(true);
        seen.disconnect();
      }
    }, { rootMargin: `${PREVIEW_MARGIN_PX}px` });
    seen.observe(el);
    return () => seen.disconnect();
  }, [element]);
  return near;
}

/**
 * The words in the font's own face, drawn from its outlines once near view
 * and once the face has loaded; until then (or when it cannot be drawn) the
 * words show as plain text, which also stays for screen readers.
 */
export function FaceWords({ id, words, face, revision }: { id: string; words: string; face: () => OutlineFace | null; revision: number }) {
  // The box is watched, not the canvas: a hidden canvas never comes into view.
  const box = useRef<HTMLSpanElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const near = useNearView(box);
  const loaded = near ? face() : null;
  const drawing = loaded ? faceWordsDrawing(loaded, words) : null;
  useEffect(() => {
    const el = canvas.current;
    if (!el) return;
    el.width = drawing?.width ?? 0;
    el.height = drawing?.height ?? 0;
    const g = el.getContext('2d');
    if (drawing && g) paintFaceWords(g, drawing, getComputedStyle(el).color || '#000');
    // `drawing` is made afresh each render: what it stands for is the face, the words and the revision.
  }, [near, id, words, loaded, revision, drawing === null]);
  return (
    <span ref={box} className="ql-font-list__face-words">
      <span className={drawing ? 'ql-visually-hidden' : 'ql-font-list__words'}>{words}</span>
      <canvas ref={canvas} className="ql-font-list__face" aria-hidden="true" data-face={id} hidden={!drawing} />
    </span>
  );
}

/** The first 24 characters lettered in the text's colour (else the first colour); nothing when they cannot be. */
function letterWords(ctl: EditorController, source: LetteringSource, words: string, sizeRows: number, bold: boolean, key: number) {
  const colour = ctl.doc.pattern.palette.some((p) => p.key === key) ? key : (ctl.doc.pattern.palette[0]?.key ?? 0);
  if (!colour) return null;
  const text = [...words].slice(0, 24).join('');
  try {
    return renderLettering(source, { ...PLAIN_LETTERING, text, sizeRows, bold, key: colour }, { cellAspect: ctl.doc.pattern.grid.cellAspect || 1 }, { col: 0, row: 0 }).stamp;
  } catch {
    return null;
  }
}

/** The "yours" group ends with ways to add fonts; the shared font and the font maker close the list first. */
function YoursEnds({ ctl }: { ctl: EditorController }) {
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const flows = editorFonts(ctl).flows;
  return (
    <>
      {flows && (
        <li className="ql-font-list__end">
          <button type="button" onClick={() => void flows.chooseFontFile()}>{t('font.file.choose')}</button>
          <span className="ql-caption">{t('font.file.note')}</span>
        </li>
      )}
      <li className="ql-font-list__end">
        <button type="button" onClick={() => {
          setFontListOpen(ctl, false);
          void importFont(ctl);
        }}>{t('fonts.list.importShared')}</button>
        <span className="ql-caption">{t('fonts.list.importSharedNote')}</span>
      </li>
      {ctl.advanced && (
        <li className="ql-font-list__end">
          <button type="button" onClick={() => {
            setFontListOpen(ctl, false);
            showFontStart(ctl);
          }}>{t('fonts.list.makeOwn')}</button>
          <span className="ql-caption">{t('fonts.list.makeOwnNote')}</span>
        </li>
      )}
    </>
  );
}

/** The chosen font's details: a user font file's sharing and licence, or an installed family's. */
function SelectedDetails({ ctl, entry }: { ctl: EditorController; entry: FontListEntry | null }) {
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const lettering = letteringOf(ctl);
  const flows = editorFonts(ctl).flows;
  if (!entry || !lettering) return null;
  if (entry.home === 'computer') {
    const family = lettering.systemFonts?.family(entry.name);
    return (
      <div className="ql-font-list__details">
        <p>{t('fonts.list.installed', { name: entry.name })}</p>
        <p>{t('fonts.list.installedStyles', { count: family?.faces.length ?? entry.styles })}</p>
        {flows && !flows.alphabetAllowed(entry.id) && <p>{t('fonts.alphabetNotAllowed')}</p>}
      </div>
    );
  }
  if (!flows || entry.home !== 'yours' || entry.bitmap) return null;
  const record = lettering.userFonts.library.cached().find((r) => r.id === entry.id);
  const listing = record ? null : flows.chartFontFiles().find((f) => f.id === entry.id);
  const font = record ? ({ kind: 'library', record } as const) : listing ? ({ kind: 'carried', listing } as const) : null;
  if (!font) return null;
  return (
    <FontFilePanel
      font={font}
      t={t}
      alphabetAllowed={flows.alphabetAllowed(entry.id)}
      licenceText={(licence) => flows.licenceTextOf(licence)}
      onShareChange={(on) => void flows.setFontFileSharing(entry.id, on)}
      onRemove={() => void flows.removeFontFile(entry.id)}
    />
  );
}
