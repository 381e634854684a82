// One listing's page: its pictures, texts, sizes and the actions its kind
// offers, one action at a time, with a download's progress and Cancel.
import { useEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { actionMessageKey, type StoreActionOutcome } from '../actions';
import type { Listing, StoreCatalogue } from '../catalogue-schema';
import type { ShortFileRef } from '../file-ref';
import { isShownCategory, percentOf, pictureAddress, shareablePage } from './browse';
import type { StorePagesDeps, T } from './deps';
import { PackWall } from './PackWall';

type Read = { state: 'loading' } | { state: 'failed'; reason: string } | { state: 'ready'; listing: Listing };

export function categoryName(t: T, category: string): string {
  return isShownCategory(category) ? t(`store.v2.category.${category}`) : '';
}

function Pictures({ deps, listing }: { deps: StorePagesDeps; listing: Listing }) {
  const { t } = deps;
  const pictures = [...listing.media].sort((a, b) => Number(b.role === 'front') - Number(a.role === 'front'));
  const [at, setAt] = useState(0);
  const [broken, setBroken] = useState<ReadonlySet<number>>(new Set());
  if (pictures.length === 0) return <p className="ql-store__nopic">{t('store.v2.picture.unavailable')}</p>;
  const shown = pictures[Math.min(at, pictures.length - 1)]!;
  const label = (p: (typeof pictures)[number]) =>
    p.role === 'front' ? t('store.v2.picture.front') : p.role === 'back' ? t('store.v2.picture.back') : p.alt;
  return (
    <div className="ql-store__pictures">
      <figure>
        {broken.has(at) ? (
          <p className="ql-store__nopic">{t('store.v2.picture.unavailable')}</p>
        ) : (
          <img src={pictureAddress(deps.mediaBase, shown)} alt={shown.alt} onError={() => setBroken((b) => new Set(b).add(at))} />
        )}
        <figcaption className="ql-badge">{t(`store.v2.picture.${shown.status}`)}</figcaption>
      </figure>
      {pictures.length > 1 && (
        <div role="group" aria-label={t('store.v2.pictures')} className="ql-store__row">
          {pictures.map((p, i) => (
            <button key={`${p.path}-${i}`} type="button" aria-pressed={i === at} onClick={() => setAt(i)}>{label(p)}</button>
          ))}
        </div>
      )}
    </div>
  );
}

/** A ready size's file reference for one role. */
const refOf = (listing: Listing, key: string, role: 'native' | 'pdf'): ShortFileRef | null => {
  const size = listing.sizes.find((s) => `${s.shapeId}/${s.id}` === key);
  return size && size.state === 'ready' ? { listingId: listing.id, version: listing.version, shapeId: size.shapeId, sizeId: size.id, role } : null;
};

export function ListingDetailView({ deps, listingId, catalogue, onBack, close }: {
  deps: StorePagesDeps; listingId: string; catalogue: StoreCatalogue; onBack: () => void; close: () => void;
}) {
  const { t } = deps;
  const [read, setRead] = useState<Read>({ state: 'loading' });
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    let live = true;
    setRead({ state: 'loading' });
    void deps.catalogue.detail(listingId).then((answer) => {
      // An answer to an older request is dropped.
      if (!live || answer === null) return;
      setRead(answer.ok ? { state: 'ready', listing: answer.value.listing } : { state: 'failed', reason: answer.reason });
    });
    return () => {
      live = false;
    };
  }, [deps, listingId, attempt]);

  const back = <button type="button" className="ql-button" onClick={onBack}>{t('store.v2.back')}</button>;
  if (read.state === 'loading') return <div className="ql-store__detail">{back}<p role="status">{t('store.v2.loading')}</p></div>;
  if (read.state === 'failed') {
    return (
      <div className="ql-store__detail">
        {back}
        <p role="alert">{t(`store.v2.failure.${read.reason}`)}</p>
        <button type="button" className="ql-button" onClick={() => setAttempt((n) => n + 1)}>{t('store.v2.tryAgain')}</button>
      </div>
    );
  }
  const listing = read.listing;
  if (listing.kind === 'graphic_pack') return <PackWall deps={deps} listing={listing} back={back} close={close} />;
  return <ListingBody deps={deps} listing={listing} catalogue={catalogue} back={back} close={close} onReload={() => void deps.catalogue.load(true)} />;
}

function ListingBody({ deps, listing, catalogue, back, close, onReload }: {
  deps: StorePagesDeps; listing: Listing; catalogue: StoreCatalogue; back: ReactNode; close: () => void; onReload: () => void;
}) {
  const { t } = deps;
  const ready = listing.sizes.filter((s) => s.state === 'ready');
  const [sizeKey, setSizeKey] = useState<string | null>(ready[0] ? `${ready[0].shapeId}/${ready[0].id}` : null);
  const [stitch, setStitch] = useState<'sc' | 'hdc'>(listing.stitches[0] ?? 'sc');
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<number | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const abort = useRef<AbortController | null>(null);
  const patterns = useSyncExternalStore(deps.actions.patterns.subscribe.bind(deps.actions.patterns), () => deps.actions.patterns.get());
  useEffect(() => {
    void deps.actions.refreshPatterns();
    return () => abort.current?.abort();
  }, [deps]);

  const family = listing.familyId === null ? undefined : catalogue.families.find((f) => f.id === listing.familyId);
  const size = listing.sizes.find((s) => `${s.shapeId}/${s.id}` === sizeKey) ?? null;

  /** Runs one action; its outcome is shown, and a completed one that stays in the store reloads the catalogue. */
  const run = async (action: (signal: AbortSignal) => Promise<StoreActionOutcome | 'failed'>, closes: boolean, withProgress: boolean) => {
    if (busy) return;
    const controller = new AbortController();
    abort.current = controller;
    setBusy(true);
    setMessage(null);
    setProgress(withProgress ? 0 : null);
    let outcome: StoreActionOutcome | 'failed';
    try {
      outcome = await action(controller.signal);
    } catch {
      outcome = 'failed';
    }
    abort.current = null;
    setBusy(false);
    setProgress(null);
    if (outcome === 'complete' && closes) {
      close();
      return;
    }
    setMessage(t(actionMessageKey(outcome as StoreActionOutcome)));
    if (outcome === 'complete') onReload();
  };

  const download = (role: 'native' | 'pdf') => {
    const ref = sizeKey === null ? null : refOf(listing, sizeKey, role);
    if (ref === null) {
      setMessage(t(ready.length === 0 ? 'store.v2.noSizes' : 'store.v2.chooseSize'));
      return;
    }
    void run((signal) => deps.actions.downloadPattern(ref, { signal, progress: (received, total) => setProgress(percentOf(received, total)) }), false, true);
  };
  const mine = patterns.filter((p) => p.listingId === listing.id);
  const sizeName = (ref: ShortFileRef) => listing.sizes.find((s) => s.shapeId === ref.shapeId && s.id === ref.sizeId)?.label ?? ref.sizeId;

  return (
    <div className="ql-store__detail" data-detail={listing.id}>
      {back}
      <Pictures deps={deps} listing={listing} />
      <p className="ql-store__context">{family?.name ?? categoryName(t, listing.category)}</p>
      <h3>{listing.name}</h3>
      {listing.kind !== 'garment_generator' && (
        <button type="button" className="ql-link" onClick={() => deps.openUrl(shareablePage(deps.webHost, listing.id))}>{t('store.v2.shareable')}</button>
      )}
      {listing.description && <p>{listing.description}</p>}
      <p>{t(`store.v2.kind.${listing.kind}`)}</p>
      {listing.sizes.length > 0 && (
        <div role="radiogroup" aria-label={t('store.v2.shapeAndSize')} className="ql-store__row">
          {listing.sizes.map((s) => {
            const key = `${s.shapeId}/${s.id}`;
            const held = s.state !== 'ready';
            return (
              <button key={key} type="button" role="radio" aria-checked={key === sizeKey} disabled={held} data-size={key} onClick={() => setSizeKey(key)}>
                {t('store.v2.sizeOption', { shape: s.shapeId, size: s.label })}
                {held && <span className="ql-store__held"> {t('store.v2.notReady')}</span>}
              </button>
            );
          })}
        </div>
      )}
      {size && (
        <dl className="ql-store__facts">
          {size.fit && (<><dt>{t('store.v2.fit')}</dt><dd>{size.fit}</dd></>)}
          {size.gauge && (<><dt>{t('store.v2.gauge')}</dt><dd>{size.gauge}</dd></>)}
          {Object.keys(size.body).length > 0 && (
            <><dt>{t('store.v2.body')}</dt>{Object.entries(size.body).map(([k, v]) => <dd key={k}>{t('store.v2.measurement', { name: k, value: v, unit: size.unit })}</dd>)}</>
          )}
          {Object.keys(size.finished).length > 0 && (
            <><dt>{t('store.v2.finished')}</dt>{Object.entries(size.finished).map(([k, v]) => <dd key={k}>{t('store.v2.measurement', { name: k, value: v, unit: size.unit })}</dd>)}</>
          )}
        </dl>
      )}
      {listing.bundle && (
        <>
          <h4>{t('store.v2.components')}</h4>
          <ul>{listing.bundle.components.map((c) => <li key={c.id}>{catalogue.listings.find((l) => l.id === c.id)?.name ?? c.id}</li>)}</ul>
        </>
      )}
      {listing.kind === 'size_template' && (
        <div role="radiogroup" aria-label={t('store.v2.stitch')} className="ql-store__row">
          {listing.stitches.map((s) => (
            <button key={s} type="button" role="radio" aria-checked={s === stitch} onClick={() => setStitch(s)}>{t(`tpl.stitchName.${s}.${deps.terms}`)}</button>
          ))}
        </div>
      )}
      <div className="ql-store__row ql-store__actions">
        {listing.kind === 'pattern_file' && (
          <>
            <button type="button" className="ql-button ql-button--primary" disabled={busy} data-action="pattern" onClick={() => download('native')}>
              {t('store.v2.downloadPattern')}{size ? ` · ${t('store.v2.downloadPattern.size', { shape: size.shapeId, size: size.label })}` : ''}
            </button>
            <button type="button" className="ql-button" disabled={busy} data-action="pdf" onClick={() => download('pdf')}>
              {t('store.v2.downloadPdf')}{size ? ` · ${t('store.v2.downloadPattern.size', { shape: size.shapeId, size: size.label })}` : ''}
            </button>
          </>
        )}
        {listing.kind === 'size_template' && (
          <button type="button" className="ql-button ql-button--primary" disabled={busy || size === null || size.state !== 'ready'} data-action="blank"
            onClick={() => size && void run(() => deps.startBlank(listing.id, size.shapeId, size.id, stitch), true, false)}>
            {t('store.v2.startBlank')}
          </button>
        )}
        {listing.kind === 'garment_generator' && (
          <button type="button" className="ql-button ql-button--primary" disabled={busy} data-action="make" onClick={() => void run(() => deps.makeIt(listing.id), true, false)}>
            {t('store.v2.makeIt')}
          </button>
        )}
      </div>
      {progress !== null && (
        <div className="ql-store__row">
          <progress max={100} value={progress} aria-label={t('store.v2.progress')} />
          <button type="button" className="ql-button" data-action="cancel" onClick={() => abort.current?.abort()}>{t('store.v2.cancel')}</button>
        </div>
      )}
      {mine.length > 0 && (
        <ul className="ql-store__downloaded">
          {mine.map((ref) => (
            <li key={`${ref.shapeId}/${ref.sizeId}/${ref.version}/${ref.role}`}>
              <button type="button" className="ql-button" disabled={busy}
                onClick={() => void run((signal) => deps.actions.openDownloaded(ref, signal), ref.role === 'native', false)}>
                {t('store.v2.openDownloaded', { shape: ref.shapeId, size: sizeName(ref), version: ref.version, role: t(`store.v2.role.${ref.role}`) })}
              </button>
            </li>
          ))}
        </ul>
      )}
      {message && <p role="status" className="ql-store__message">{message}</p>}
      {listing.changelog && (
        <>
          <h4>{t('store.v2.changes')}</h4>
          <p>{listing.changelog}</p>
        </>
      )}
    </div>
  );
}
