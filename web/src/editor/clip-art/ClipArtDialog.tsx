/**
 * The "Clip art" dialog: the free catalogue (search, Original / As blocks,
 * style, groups with counts, cards with credit lines, a card's detail with
 * sizes, favourite and Insert), the import of the user's own graphic, and
 * the credits.
 */
import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import {
  CLIP_ART_CATEGORIES, clipArtCredits, clipArtManifest, isOpenSet, itemsInOrder, OPEN_SET_AUTHOR, queryClipArt,
  type ArtResult, type ClipArtFilter, type ClipArtItem, type ClipArtView,
} from '../../clip-art';
import type { EditorController } from '../canvas/controller';
import { BlockPicture, SvgPicture } from './ArtPictures';
import { craftLimits, INSERT_SIZES, insertItem, itemSvg, prefsOf, previewItem, previewKey } from './clip-art-insert';
import { ImportView } from './ImportView';
import { ModalFrame } from './ModalFrame';
import { closeClipArt } from './close';
import { handleGridKey } from './grid-keys';
import { MyPacks, packsOf } from './MyPacks';
import './clip-art.css';

type T = (key: string, vars?: Record<string, string | number>) => string;
type Source = 'free' | 'packs' | 'import' | 'credits';
const VIEWS: readonly ClipArtView[] = ['flat', 'silhouette', 'stitch'];

export { closeClipArt };

function Thumb({ ctl, item, view, blocks }: { ctl: EditorController; item: ClipArtItem; view: ClipArtView; blocks: boolean }) {
  const svg = useMemo(() => itemSvg(item, view), [item, view]);
  const [result, setResult] = useState<{ key: string; result: ArtResult } | null>(null);
  const { widthCells, maxColors } = craftLimits(ctl);
  const key = blocks ? previewKey(ctl, item, view, widthCells, maxColors) : '';
  useEffect(() => {
    if (!blocks) return;
    let live = true;
    previewItem(ctl, item, view).then(
      (r) => live && setResult({ key, result: r }),
      () => live && setResult(null),
    );
    return () => {
      live = false;
    };
  }, [ctl, item, view, blocks, key]);
  if (blocks && result && result.key === key) return <BlockPicture result={result.result} />;
  return svg === null ? null : <SvgPicture svg={svg} />;
}

function Card({ ctl, t, item, view, blocks, focused, onOpen, onFocus }: {
  ctl: EditorController; t: T; item: ClipArtItem; view: ClipArtView; blocks: boolean; focused: boolean; onOpen: () => void; onFocus: () => void;
}) {
  const credit = isOpenSet(item.set) ? t('clipArt.credit', { name: OPEN_SET_AUTHOR, licence: clipArtManifest.sets.find((s) => s.id === item.set)!.licence }) : null;
  return (
    <div
      role="option"
      aria-selected={focused}
      aria-label={item.name}
      tabIndex={focused ? 0 : -1}
      className="ql-clipart__card"
      data-item={item.id}
      onClick={onOpen}
      onFocus={onFocus}
    >
      <div className="ql-clipart__pic"><Thumb ctl={ctl} item={item} view={view} blocks={blocks} /></div>
      <span>{item.name}</span>
      {credit && <span className="ql-clipart__credit">{credit}</span>}
    </div>
  );
}

function Detail({ ctl, t, item, view, onBack, onCredits }: { ctl: EditorController; t: T; item: ClipArtItem; view: ClipArtView; onBack: () => void; onCredits: () => void }) {
  const prefs = prefsOf(ctl);
  const state = useSyncExternalStore(prefs.subscribe, prefs.getState);
  const favourite = state.favourites.includes(item.id);
  const [size, setSize] = useState(24);
  const [running, setRunning] = useState(false);
  const [failed, setFailed] = useState(false);
  const svg = itemSvg(item, view);
  const craft = ctl.doc.pattern.craft;
  const noun = (n: number) => t(n === 1 ? `noun.cell.${craft}` : `noun.cellsPlural.${craft}`);
  const insert = async () => {
    setRunning(true);
    setFailed(false);
    try {
      await insertItem(ctl, item, view, size);
      closeClipArt(ctl);
    } catch {
      setFailed(true);
      setRunning(false);
    }
  };
  return (
    <div className="ql-clipart__detail" data-detail={item.id}>
      <button type="button" onClick={onBack}>{t('clipArt.back')}</button>
      <div className="ql-clipart__pic">{svg !== null && <SvgPicture svg={svg} />}</div>
      <h3>{item.name}</h3>
      <div role="radiogroup" aria-label={t('clipArt.sizes')} className="ql-clipart__row">
        {INSERT_SIZES.map((s) => (
          <button key={s.id} type="button" role="radio" aria-checked={size === s.cols} onClick={() => setSize(s.cols)}>
            {t('clipArt.size.label', { size: t(`clipArt.size.${s.id}`), count: s.cols, noun: noun(s.cols) })}
          </button>
        ))}
      </div>
      <p>
        {[t('clipArt.atMost', { max: craftLimits(ctl).maxColors }), t('clipArt.approximate')].join(' · ')}
        {' · '}
        <button type="button" className="ql-link" onClick={onCredits}>{t('clipArt.seeCredits')}</button>
      </p>
      <div className="ql-clipart__row">
        <button type="button" aria-pressed={favourite} onClick={() => prefs.toggleFavourite(item.id)}>
          {t(favourite ? 'clipArt.unfavourite' : 'clipArt.favourite')}
        </button>
        <button type="button" className="ql-primary" data-autofocus disabled={running} onClick={() => void insert()}>{t('clipArt.insert')}</button>
      </div>
      {failed && <p role="alert" className="ql-clipart__error">{t('clipArt.insertFailed')}</p>}
    </div>
  );
}

function Credits({ t }: { t: T }) {
  return (
    <div className="ql-clipart__detail" data-view="credits">
      <h3>{t('clipArt.credits.title')}</h3>
      <ul>
        {clipArtCredits().map((c) => (
          <li key={c.set}>
            <strong>{c.name}</strong>{' — '}{c.credit}{` (${c.licence})`}{c.sourceUrl ? ` — ${c.sourceUrl}` : ''}
          </li>
        ))}
      </ul>
      <p>{t('clipArt.credits.own')}</p>
    </div>
  );
}

export function ClipArtDialog({ ctl }: { ctl: EditorController }) {
  const t: T = (key, vars) => ctl.t(key, vars);
  const prefs = prefsOf(ctl);
  useEffect(() => void prefs.load(), [prefs]);
  const state = useSyncExternalStore(prefs.subscribe, prefs.getState);
  const packs = packsOf(ctl);
  const [source, setSource] = useState<Source>(() => (packs && ctl.store.get().clipArtSource === 'packs' ? 'packs' : 'free'));
  const [search, setSearch] = useState('');
  const [blocks, setBlocks] = useState(false);
  const [view, setView] = useState<ClipArtView>('flat');
  const [filter, setFilter] = useState<ClipArtFilter>(null);
  const [open, setOpen] = useState<ClipArtItem | null>(null);
  const [focusAt, setFocusAt] = useState(0);
  const [dropped, setDroppedFile] = useState<{ file: File; n: number } | null>(null);
  const setDropped = (file: File) => setDroppedFile((d) => ({ file, n: (d?.n ?? 0) + 1 }));
  const grid = useRef<HTMLDivElement | null>(null);

  const query = { view, filter, search, favourites: state.favourites, recent: state.recent };
  let items = queryClipArt(query);
  if (filter === 'recent') items = itemsInOrder(state.recent, items);
  const countIn = (f: ClipArtFilter) => queryClipArt({ ...query, filter: f, search: '' }).length;
  const at = Math.min(focusAt, Math.max(0, items.length - 1));

  const onGridKey = (ev: KeyboardEvent<HTMLDivElement>) => {
    handleGridKey(ev, grid.current, items, at, setFocusAt, setOpen);
  };

  const groups: { filter: ClipArtFilter; label: string }[] = [
    { filter: 'favourites', label: t('clipArt.group.favourites', { count: countIn('favourites') }) },
    { filter: 'recent', label: t('clipArt.group.recent', { count: countIn('recent') }) },
    { filter: null, label: t('clipArt.group.all') },
    ...CLIP_ART_CATEGORIES.map((c) => ({ filter: c as ClipArtFilter, label: t(`clipArt.category.${c}`) })),
  ];

  let body;
  if (source === 'packs' && packs) body = <MyPacks ctl={ctl} t={t} packs={packs} />;
  else if (source === 'import') body = <ImportView ctl={ctl} t={t} dropped={dropped} onInserted={() => closeClipArt(ctl)} />;
  else if (source === 'credits') body = <Credits t={t} />;
  else if (open) body = <Detail ctl={ctl} t={t} item={open} view={view} onBack={() => setOpen(null)} onCredits={() => setSource('credits')} />;
  else {
    body = (
      <>
        <div className="ql-clipart__row">
          <input type="search" data-autofocus aria-label={t('clipArt.search')} placeholder={t('clipArt.search')} value={search}
            onChange={(ev) => { setSearch(ev.target.value); setFocusAt(0); }} />
          <div role="group" aria-label={t('clipArt.show')} className="ql-clipart__row">
            <button type="button" aria-pressed={!blocks} onClick={() => setBlocks(false)}>{t('clipArt.show.original')}</button>
            <button type="button" aria-pressed={blocks} onClick={() => setBlocks(true)}>{t('clipArt.show.blocks')}</button>
          </div>
          <div role="group" aria-label={t('clipArt.style')} className="ql-clipart__row">
            {VIEWS.map((v) => (
              <button key={v} type="button" aria-pressed={view === v} onClick={() => { setView(v); setFocusAt(0); }}>{t(`clipArt.style.${v}`)}</button>
            ))}
          </div>
        </div>
        <div className="ql-clipart__body">
          <nav className="ql-clipart__side" aria-label={t('clipArt.groups')}>
            {groups.map((g) => (
              <button key={String(g.filter)} type="button" aria-current={filter === g.filter} onClick={() => { setFilter(g.filter); setFocusAt(0); }}>{g.label}</button>
            ))}
          </nav>
          <div>
            {items.length === 0 && (
              <p role="status">{search.trim() && filter !== 'favourites' && filter !== 'recent' ? t('clipArt.noMatch', { query: search.trim() }) : t('clipArt.empty')}</p>
            )}
            <div ref={grid} role="listbox" aria-label={t('clipArt.grid')} className="ql-clipart__grid" onKeyDown={onGridKey}>
              {items.map((item, i) => (
                <Card key={item.id} ctl={ctl} t={t} item={item} view={view} blocks={blocks} focused={i === at} onOpen={() => setOpen(item)} onFocus={() => setFocusAt(i)} />
              ))}
            </div>
          </div>
        </div>
      </>
    );
  }

  return (
    <ModalFrame title={t('clipArt.title')} kind="clipArt" closeLabel={t('clipArt.close')} onClose={() => closeClipArt(ctl)}
      onDropFiles={(files) => { if (files[0]) { setSource('import'); setDropped(files[0]); } }}>
      <div role="group" aria-label={t('clipArt.sources')} className="ql-clipart__row">
        <button type="button" aria-pressed={source === 'free'} onClick={() => { setSource('free'); setOpen(null); }}>{t('clipArt.source.free')}</button>
        {packs && <button type="button" aria-pressed={source === 'packs'} data-source="packs" onClick={() => { setSource('packs'); setOpen(null); }}>{t('clipArt.source.packs')}</button>}
        <button type="button" aria-pressed={source === 'import'} onClick={() => setSource('import')}>{t('clipArt.source.import')}</button>
        <button type="button" aria-pressed={source === 'credits'} onClick={() => setSource('credits')}>{t('clipArt.credits')}</button>
      </div>
      {body}
    </ModalFrame>
  );
}
