/**
 * Browse Fonts: the web fonts catalogue searched by name, kind and feel,
 * filtered by readability and properties, ranked by how well each family
 * stitches at a chosen size, 36 cards at a time; Get brings a family onto
 * the computer and makes it the text's font, with an Undo; a family's
 * detail view says more. Escape leaves the detail view first.
 */
import { useEffect, useId, useMemo, useRef, useState, useSyncExternalStore, type KeyboardEvent, type ReactNode } from 'react';
import { boldWeightOf, BROWSER_PAGE, FEEL_TAGS, browserFilter, everyLetterLines, lettersOf, sortFamilies, type BrowserFamily, type BrowserFilters, type FontKind } from '../../lettering';
import type { EditorController } from '../canvas/controller';
import { fontsRevision, letteringOf, subscribeFonts } from '../font-choice';
import {
  browseCatalogue, browserFamilies, closeBrowseFonts, familyState, getGoogleFont, measureCards, previewFace, undoGetGoogleFont, useFamily, type GetRecord,
} from '../font-get';
import { currentDraft } from '../drafts';
import { useUiState } from '../react-bindings';
import { textSpecOf } from '../text-place';
import { FaceWords, sampleWords, StitchCanvas } from './FontList';
import type { LicenceId } from '../../fonts';

const KINDS: readonly FontKind[] = ['blocky', 'sans', 'serif', 'display', 'script', 'mono'];
const FEELS = Object.keys(FEEL_TAGS);
const WEIGHTS = [100, 200, 300, 400, 500, 600, 700, 800, 900] as const;
/** More cards are added when the end of the results comes this close to view. */
const MORE_WITHIN_PX = 400;

const clampSize = (n: number) => Math.min(40, Math.max(5, Math.round(n)));

interface Notice { name: string; record: GetRecord; words: string | null }

export function FontBrowser({ ctl }: { ctl: EditorController }) {
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const familyId = useUiState(ctl.store, (s) => s.browseFontsFamily);
  useUiState(ctl.store, (s) => s.textSpec);
  useSyncExternalStore((listener) => subscribeFonts(ctl, listener), () => fontsRevision(ctl));
  const catalogue = browseCatalogue(ctl);
  useSyncExternalStore((listener) => catalogue?.subscribe(listener) ?? (() => undefined), () => catalogue?.getState() ?? null);
  const feelsOn = letteringOf(ctl)?.config().fontFeelTags === true;
  const spec = textSpecOf(ctl);
  const ids = { title: useId(), words: useId(), search: useId(), sort: useId(), from: useId(), to: useId(), width: useId(), styles: useId() };
  const [words, setWords] = useState(() => sampleWords(spec.text));
  const [sort, setSort] = useState<'best' | 'az'>('best');
  const [filters, setFilters] = useState<BrowserFilters>(() => ({
    search: '', size: clampSize(spec.sizeRows), clearAt: false, kinds: [], feels: [], weight: [100, 900], width: null, minStyles: 0,
    lowercase: false, italic: false, variable: false, feelWords: feelsOn,
  }));
  const [shownCount, setShownCount] = useState(BROWSER_PAGE);
  const [getting, setGetting] = useState<string | null>(null);
  // A set, not a record: family ids such as "constructor" must not find anything inherited.
  const [failed, setFailed] = useState<ReadonlySet<string>>(new Set());
  const [notice, setNotice] = useState<Notice | null>(null);
  const dialog = useRef<HTMLDivElement>(null);
  const results = useRef<HTMLDivElement>(null);
  const set = (patch: Partial<BrowserFilters>) => setFilters((f) => ({ ...f, ...patch }));
  const cellsPlural = t(`noun.cellsPlural.${ctl.doc.pattern.craft}`);
  const all = browserFamilies(ctl);
  const listed = useMemo(() => sortFamilies(browserFilter(all, filters), filters.size, sort, letteringOf(ctl)?.config().stitchScore), [all, filters, sort, ctl]);
  const status = catalogue?.getState().status ?? 'off';

  // Any change of the filters, the sort or the list starts again at one page.
  useEffect(() => setShownCount(BROWSER_PAGE), [filters, sort, listed.length]);
  // Closing gives the focus back to where the browser was opened from.
  useEffect(() => {
    const from = document.activeElement as HTMLElement | null;
    dialog.current?.querySelector<HTMLElement>('input')?.focus();
    return () => {
      if (from?.isConnected) from.focus();
    };
  }, []);
  const page = listed.slice(0, shownCount);
  // Each card shown asks for its family to be measured when the catalogue does not say.
  const unmeasured = page.filter((f) => f.minRows === undefined).map((f) => f.id).join(' ');
  useEffect(() => {
    if (unmeasured) measureCards(ctl, unmeasured.split(' ').reverse());
  }, [ctl, unmeasured]);
  const onScroll = () => {
    const el = results.current;
    if (el && el.scrollHeight - el.scrollTop - el.clientHeight < MORE_WITHIN_PX && shownCount < listed.length) setShownCount((n) => n + BROWSER_PAGE);
  };

  const onKey = (ev: KeyboardEvent<HTMLDivElement>) => {
    if (ev.key !== 'Escape') return;
    ev.preventDefault();
    ev.stopPropagation();
    if (ctl.store.get().browseFontsFamily) ctl.store.set({ browseFontsFamily: null });
    else closeBrowseFonts(ctl);
  };

  const draftWords = () => {
    const d = currentDraft(ctl);
    return d?.spec.kind === 'text' && d.spec.text.trim() !== '' ? sampleWords(d.spec.text) : null;
  };
  const get = async (family: BrowserFamily) => {
    setGetting(family.id);
    setFailed((f) => new Set([...f].filter((x) => x !== family.id)));
    try {
      const record = await getGoogleFont(ctl, family.id);
      setNotice({ name: family.family, record, words: draftWords() });
    } catch {
      setFailed((f) => new Set([...f, family.id]));
    } finally {
      setGetting(null);
    }
  };
  const use = (family: BrowserFamily) => setNotice({ name: family.family, record: useFamily(ctl, family.id), words: draftWords() });

  const stateAction = (family: BrowserFamily, detail: boolean) => {
    const state = familyState(ctl, family);
    if (state === 'yours') {
      const justGot = notice?.record.familyId === family.id && spec.alphabetId === `google:${family.id}`;
      return (
        <>
          <span className="ql-caption">{t('fonts.browser.yours')}</span>
          {detail && !justGot && <button type="button" onClick={() => use(family)}>{t('fonts.browser.useIt')}</button>}
        </>
      );
    }
    if (state === 'computer' && !detail) return <span className="ql-caption">{t('fonts.browser.computer')}</span>;
    const label = getting === family.id ? t('fonts.browser.getting') : detail ? t('fonts.browser.getName', { name: family.family }) : t('fonts.browser.get');
    return (
      <>
        <button type="button" disabled={getting !== null} aria-label={detail ? undefined : t('fonts.browser.getName', { name: family.family })} onClick={() => void get(family)}>{label}</button>
        {failed.has(family.id) && <span role="alert">{t('fonts.browser.getFailed', { name: family.family })}</span>}
      </>
    );
  };
  const mark = (family: BrowserFamily, size: number) =>
    family.minRows === undefined ? t('fonts.browser.mark.checking') : family.minRows !== null && size >= family.minRows ? t('fonts.browser.mark.clear') : t('fonts.browser.mark.merges');
  const badge = (family: BrowserFamily) =>
    family.minRows === undefined ? t('fonts.badge.checking') : family.minRows === null ? t('fonts.badge.clearFromMax')
      : family.minRows <= filters.size ? t('fonts.badge.clearAt', { size: filters.size }) : t('fonts.badge.clearFrom', { min: family.minRows });

  const chips: { label: string; clear: () => void }[] = [
    ...(filters.clearAt ? [{ label: t('fonts.browser.clearAt', { size: filters.size, cellsPlural }), clear: () => set({ clearAt: false }) }] : []),
    ...filters.kinds.map((k) => ({ label: t(`fonts.kind.${k}`), clear: () => set({ kinds: filters.kinds.filter((x) => x !== k) }) })),
    ...filters.feels.map((f) => ({ label: t(`fonts.feel.${f}`), clear: () => set({ feels: filters.feels.filter((x) => x !== f) }) })),
    ...(filters.weight[0] > 100 || filters.weight[1] < 900 ? [{ label: t('fonts.browser.weightRange', { from: filters.weight[0], to: filters.weight[1] }), clear: () => set({ weight: [100, 900] }) }] : []),
    ...(filters.width ? [{ label: t(`fonts.width.${filters.width}`), clear: () => set({ width: null }) }] : []),
    ...(filters.minStyles ? [{ label: `${t('fonts.browser.styles')}: ${t('fonts.styles.atLeast', { count: filters.minStyles })}`, clear: () => set({ minStyles: 0 }) }] : []),
    ...(filters.lowercase ? [{ label: t('fonts.browser.lowercase'), clear: () => set({ lowercase: false }) }] : []),
    ...(filters.italic ? [{ label: t('fonts.browser.italic'), clear: () => set({ italic: false }) }] : []),
    ...(filters.variable ? [{ label: t('fonts.browser.variable'), clear: () => set({ variable: false }) }] : []),
  ];
  const detail = familyId ? all.find((f) => f.id === familyId) ?? null : null;
  const kindCounts = new Map(KINDS.map((k) => [k, browserFilter(all, { ...filters, kinds: [k] }).length] as const));

  return (
    <div className="ql-font-browser" role="dialog" aria-labelledby={ids.title} ref={dialog} onKeyDown={onKey}>
      <div className="ql-font-list__head">
        <h3 id={ids.title}>{t('fonts.browser.title')}</h3>
        <button type="button" onClick={() => closeBrowseFonts(ctl)}>{t('fonts.browser.close')}</button>
      </div>
      {status === 'loading' && <p role="status">{t('fonts.browser.loading')}</p>}
      {status === 'offline' && <p role="status">{t('fonts.browser.needsInternet')}</p>}
      {status === 'unavailable' && <p role="status">{t('fonts.browser.unavailable')}</p>}
      {notice && (
        <div className="ql-font-browser__notice" role="status">
          <p>{t('fonts.browser.ready', { name: notice.name })} {notice.words ? t('fonts.browser.readySwitched', { words: notice.words }) : t('fonts.browser.readySelected')}</p>
          <button type="button" onClick={() => {
            const record = notice.record;
            setNotice(null);
            void undoGetGoogleFont(ctl, record);
          }}>{t('fonts.browser.undo')}</button>
          <button type="button" onClick={() => closeBrowseFonts(ctl, { list: true })}>{t('fonts.browser.back')}</button>
        </div>
      )}
      {detail ? (
        <FamilyDetail ctl={ctl} family={detail} size={filters.size} words={words} listed={listed} action={stateAction(detail, true)} mark={mark} />
      ) : (
        <>
          <div className="ql-font-browser__controls">
            <label className="ql-opt__label" htmlFor={ids.words}>{t('fonts.browser.words')}</label>
            <input id={ids.words} value={words} onChange={(e) => setWords([...e.target.value].slice(0, 40).join(''))} />
            <label className="ql-opt__label" htmlFor={ids.search}>{feelsOn ? t('fonts.browser.searchFeel') : t('fonts.browser.search')}</label>
            <input id={ids.search} type="search" value={filters.search} onChange={(e) => set({ search: e.target.value })} />
            <div role="group" aria-label={t('fonts.browser.size', { size: filters.size })}>
              <span>{t('fonts.browser.size', { size: filters.size })}</span>
              <button type="button" disabled={filters.size <= 5} onClick={() => set({ size: clampSize(filters.size - 1) })}>{t('text.panel.smaller')}</button>
              <button type="button" disabled={filters.size >= 40} onClick={() => set({ size: clampSize(filters.size + 1) })}>{t('text.panel.bigger')}</button>
            </div>
            <label className="ql-opt__label" htmlFor={ids.sort}>{t('fonts.browser.sort')}</label>
            <select id={ids.sort} value={sort} onChange={(e) => setSort(e.target.value as 'best' | 'az')}>
              <option value="best">{t('fonts.browser.sort.best')}</option>
              <option value="az">{t('fonts.browser.sort.az')}</option>
            </select>
            <label><input type="checkbox" checked={filters.clearAt} onChange={(e) => set({ clearAt: e.target.checked })} /> {t('fonts.browser.clearAt', { size: filters.size, cellsPlural })}</label>
            <fieldset>
              <legend>{t('fonts.browser.kinds')}</legend>
              {KINDS.map((k) => (
                <label key={k}>
                  <input type="checkbox" checked={filters.kinds.includes(k)} onChange={(e) => set({ kinds: e.target.checked ? [...filters.kinds, k] : filters.kinds.filter((x) => x !== k) })} />
                  {' '}{t('fonts.browser.kindCount', { kind: t(`fonts.kind.${k}`), count: kindCounts.get(k) ?? 0 })}
                </label>
              ))}
            </fieldset>
            {feelsOn && (
              <fieldset>
                <legend>{t('fonts.browser.feels')}</legend>
                {FEELS.map((f) => (
                  <label key={f}>
                    <input type="checkbox" checked={filters.feels.includes(f)} onChange={(e) => set({ feels: e.target.checked ? [...filters.feels, f] : filters.feels.filter((x) => x !== f) })} /> {t(`fonts.feel.${f}`)}
                  </label>
                ))}
              </fieldset>
            )}
            <label className="ql-opt__label" htmlFor={ids.from}>{t('fonts.browser.weightFrom')}</label>
            <select id={ids.from} value={filters.weight[0]} onChange={(e) => { const lo = Number(e.target.value); set({ weight: [lo, Math.max(lo, filters.weight[1])] }); }}>
              {WEIGHTS.map((w) => <option key={w} value={w}>{w}</option>)}
            </select>
            <label className="ql-opt__label" htmlFor={ids.to}>{t('fonts.browser.weightTo')}</label>
            <select id={ids.to} value={filters.weight[1]} onChange={(e) => { const hi = Number(e.target.value); set({ weight: [Math.min(hi, filters.weight[0]), hi] }); }}>
              {WEIGHTS.map((w) => <option key={w} value={w}>{w}</option>)}
            </select>
            <label className="ql-opt__label" htmlFor={ids.width}>{t('fonts.browser.width')}</label>
            <select id={ids.width} value={filters.width ?? ''} onChange={(e) => set({ width: (e.target.value || null) as BrowserFilters['width'] })}>
              <option value="">{t('fonts.width.any')}</option>
              {(['narrow', 'normal', 'wide'] as const).map((w) => <option key={w} value={w}>{t(`fonts.width.${w}`)}</option>)}
            </select>
            <label className="ql-opt__label" htmlFor={ids.styles}>{t('fonts.browser.styles')}</label>
            <select id={ids.styles} value={filters.minStyles} onChange={(e) => set({ minStyles: Number(e.target.value) as BrowserFilters['minStyles'] })}>
              <option value={0}>{t('fonts.styles.any')}</option>
              {([2, 4, 8] as const).map((n) => <option key={n} value={n}>{t('fonts.styles.atLeast', { count: n })}</option>)}
            </select>
            <label><input type="checkbox" checked={filters.lowercase} onChange={(e) => set({ lowercase: e.target.checked })} /> {t('fonts.browser.lowercase')}</label>
            <label><input type="checkbox" checked={filters.italic} onChange={(e) => set({ italic: e.target.checked })} /> {t('fonts.browser.italic')}</label>
            <label><input type="checkbox" checked={filters.variable} onChange={(e) => set({ variable: e.target.checked })} /> {t('fonts.browser.variable')}</label>
          </div>
          {chips.length > 0 && (
            <div className="ql-font-browser__chips" role="group" aria-label={t('fonts.browser.filters')}>
              {chips.map((c) => <button key={c.label} type="button" aria-label={t('fonts.browser.removeChip', { filter: c.label })} onClick={c.clear}>{c.label} ×</button>)}
              <button type="button" onClick={() => setFilters((f) => ({ ...f, clearAt: false, kinds: [], feels: [], weight: [100, 900], width: null, minStyles: 0, lowercase: false, italic: false, variable: false }))}>{t('fonts.browser.clearAll')}</button>
            </div>
          )}
          <p role="status">
            {sort === 'best'
              ? t('fonts.browser.headBest', { count: listed.length, size: filters.size, cellsPlural })
              : t('fonts.browser.headAz', { count: listed.length })}
          </p>
          <div className="ql-font-browser__results" ref={results} onScroll={onScroll}>
            <ul>
              {page.map((f) => (
                <li key={f.id} className="ql-font-browser__card" data-family={f.id}>
                  <span className="ql-font-list__name">{f.family}</span>
                  <CardStitches ctl={ctl} familyId={f.id} words={words} size={filters.size} face />
                  <span className="ql-font-list__badge">{badge(f)}</span>
                  {stateAction(f, false)}
                  <button type="button" onClick={() => ctl.store.set({ browseFontsFamily: f.id })}>{t('fonts.browser.seeMore', { name: f.family })}</button>
                </li>
              ))}
            </ul>
          </div>
        </>
      )}
    </div>
  );
}

function FamilyDetail({ ctl, family, size, words, listed, action, mark }: {
  ctl: EditorController; family: BrowserFamily; size: number; words: string; listed: readonly BrowserFamily[];
  action: ReactNode; mark: (family: BrowserFamily, size: number) => string;
}) {
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const similar = listed.filter((f) => f.id !== family.id && f.kind === family.kind && typeof f.minRows === 'number' && f.minRows <= size).slice(0, 3);
  const sizes = [Math.max(5, size - 2), size, Math.min(40, size + 5)];
  const record = browseCatalogue(ctl)?.family(family.id);
  const bold = boldWeightOf(family.weights);
  const letters = lettersOf(family.lowercase, record?.subsets ?? []);
  const feelsOn = letteringOf(ctl)?.config().fontFeelTags === true;
  return (
    <section className="ql-font-browser__detail" aria-label={t('fonts.browser.seeMore', { name: family.family })}>
      <button type="button" onClick={() => ctl.store.set({ browseFontsFamily: null })}>{t('fonts.browser.allFonts')}</button>
      <h4>
        <PreviewFaceWords ctl={ctl} familyId={family.id} text={family.family} />
      </h4>
      <p>
        {t(`fonts.kind.${family.kind}`)} · {t('fonts.browser.weights', { count: family.weights.length })}
        {family.hasItalic && ` ${t('fonts.browser.plusItalics')}`}{family.variable && ` · ${t('fonts.browser.isVariable')}`}
        {record && ` · ${t(`font.licence.${record.license}`)}`}
      </p>
      <p>{family.weights.some((w) => w > 400) ? t('fonts.browser.regularBold') : t('fonts.browser.regular')}</p>
      <div>{action}</div>
      <ul>
        {sizes.map((s, i) => (
          <li key={i}>
            {t('fonts.browser.atSize', { size: s, mark: mark(family, s) })}
            <CardStitches ctl={ctl} familyId={family.id} words={words} size={s} />
          </li>
        ))}
      </ul>
      <h5>{t('fonts.browser.everyLetter', { size: `${size} ${t(`noun.cellsPlural.${ctl.doc.pattern.craft}`)}` })}</h5>
      {everyLetterLines(family.lowercase).map((line) => (
        <div key={line} className="ql-font-browser__letters">
          <span className="ql-visually-hidden">{line}</span>
          <CardStitches ctl={ctl} familyId={family.id} words={line} size={size} />
        </div>
      ))}
      <h5>{t('fonts.browser.weightsHead')}</h5>
      <ul className="ql-font-browser__weights">
        {family.weights.map((w) => <li key={w}>{w}{w === bold && ` · ${t('fonts.browser.usedForBold')}`}</li>)}
      </ul>
      <h5>{t('fonts.browser.about')}</h5>
      <dl className="ql-font-browser__about">
        {feelsOn && family.feels.length > 0 && (
          <>
            <dt>{t('fonts.browser.aboutFeel')}</dt>
            <dd>{family.feels.map((f) => t(`fonts.feel.${f}`)).join(', ')}</dd>
          </>
        )}
        <dt>{t('fonts.browser.aboutLetters')}</dt>
        <dd>{t(`fonts.browser.letters.${letters.alphabet}`)} · {t('fonts.browser.scripts', { count: letters.moreScripts })}</dd>
        <dt>{t('fonts.browser.aboutItalic')}</dt>
        <dd>{family.hasItalic ? t('fonts.browser.italicYes') : t('fonts.browser.italicNo')}</dd>
        {record && (
          <>
            <dt>{t('fonts.browser.aboutLicence')}</dt>
            <dd>{t(`font.licence.${record.license}`)} <LicenceOnDemand ctl={ctl} licence={record.license} /></dd>
          </>
        )}
      </dl>
      <p>{t('fonts.browser.worksOffline')}</p>
      <h5>{t('fonts.browser.similar', { size })}</h5>
      {similar.length > 0 ? (
        <ul>{similar.map((f) => <li key={f.id}><button type="button" onClick={() => ctl.store.set({ browseFontsFamily: f.id })}>{f.family}</button></li>)}</ul>
      ) : (
        <p>{t('fonts.browser.noSimilar')}</p>
      )}
    </section>
  );
}

/** A card's words stitched at the browser's size in the family's preview face, once it has come; with `face`, also drawn in that face. */
function CardStitches({ ctl, familyId, words, size, face = false }: { ctl: EditorController; familyId: string; words: string; size: number; face?: boolean }) {
  const [arrived, setArrived] = useState(0);
  // Both pictures share one fetch of the preview face and one signal that it came.
  const outline = () => previewFace(ctl, familyId, words, () => setArrived((n) => n + 1)) ?? null;
  const letter = () => {
    const loaded = outline();
    return loaded ? { source: { kind: 'outline' as const, face: loaded }, sizeRows: size } : null;
  };
  return (
    <>
      {face && <FaceWords id={`gf:${familyId}`} words={words} face={outline} revision={arrived} />}
      <StitchCanvas ctl={ctl} id={`gf:${familyId}`} words={words} letter={letter} revision={arrived} />
    </>
  );
}

/** Text in a family's preview face (plain text until it comes). */
function PreviewFaceWords({ ctl, familyId, text }: { ctl: EditorController; familyId: string; text: string }) {
  const [arrived, setArrived] = useState(0);
  return <FaceWords id={`gf:${familyId}`} words={text} face={() => previewFace(ctl, familyId, text, () => setArrived((n) => n + 1)) ?? null} revision={arrived} />;
}

/** "Show the full license": the licence's published text, read when asked for. */
function LicenceOnDemand({ ctl, licence }: { ctl: EditorController; licence: LicenceId }) {
  const t = (key: string) => ctl.t(key);
  const id = useId();
  const [shown, setShown] = useState(false);
  const [text, setText] = useState<string | null>(null);
  const open = letteringOf(ctl)?.openLicences;
  useEffect(() => {
    if (!shown || text !== null || !open) return undefined;
    let live = true;
    open(licence).then((loaded) => live && setText(loaded), () => live && setText(''));
    return () => { live = false; };
  }, [shown, text, open, licence]);
  if (!open) return null;
  return (
    <>
      <button type="button" aria-expanded={shown} aria-controls={id} onClick={() => setShown((s) => !s)}>
        {t(shown ? 'font.file.aboutHideText' : 'font.file.aboutShowText')}
      </button>
      <div id={id} hidden={!shown}>
        {shown && <pre className="ql-font-file__licence-text" tabIndex={0}>{text ?? '…'}</pre>}
      </div>
    </>
  );
}
