// The store dialog: the places, search and filters, collections and result
// cards over the signed catalogue, a listing's page, and the earlier
// template store while the service has no catalogue of this kind.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { DialogFrame, type DialogViewProps } from '../../overlays';
import type { ShortFileRef } from '../file-ref';
import type { Listing } from '../catalogue-schema';
import {
  browseIndex, cardContext, collections, filterChoices, filterListings, frontPicture, hasFilter, NO_FILTER, packFacts,
  pictureAddress, placeOf, type BrowseIndex, type StoreFilter, type StorePlace,
} from './browse';
import type { StoreOpening, StorePagesDeps, T } from './deps';
import { categoryName, ListingDetailView } from './ListingDetail';
import './store.css';

/** Whether a newer version of a listing than the one on this computer is out. */
export function updateAvailable(listing: Listing, downloaded: readonly ShortFileRef[]): boolean {
  const mine = downloaded.filter((r) => r.listingId === listing.id);
  return mine.length > 0 && mine.every((r) => r.version < listing.version);
}

function Card({ deps, listing, index, update, onOpen }: { deps: StorePagesDeps; listing: Listing; index: BrowseIndex; update: boolean; onOpen: () => void }) {
  const { t } = deps;
  const picture = frontPicture(listing);
  const context = cardContext(listing, index);
  const pack = listing.kind === 'graphic_pack' ? packFacts(listing) : null;
  return (
    <li>
      <button type="button" className="ql-store__card" data-listing={listing.id} onClick={onOpen}>
        {picture ? <img src={pictureAddress(deps.mediaBase, picture)} alt="" /> : <span className="ql-store__nopic" />}
        {!pack && <span className="ql-store__context">{context.kind === 'text' ? context.text : categoryName(t, context.category)}</span>}
        <span className="ql-store__name">{listing.name}</span>
        {pack ? (
          <span>
            {t('store.v2.graphicsCount', { count: pack.graphics })}
            {pack.words && <> · {t('store.v2.addYourWords')}</>}
          </span>
        ) : (
          <span>{t(`store.v2.kind.${listing.kind}`)}</span>
        )}
        {update && <span className="ql-badge">{t('store.v2.updateAvailable')}</span>}
      </button>
    </li>
  );
}

function Choice({ label, value, options, onChange, t }: {
  label: string; value: string | null; options: { id: string; name: string }[]; onChange: (v: string | null) => void; t: T;
}) {
  if (options.length === 0) return null;
  return (
    <label className="ql-store__choice">
      <span>{label}</span>
      <select value={value ?? ''} onChange={(e) => onChange(e.target.value === '' ? null : e.target.value)}>
        <option value="">{t('store.v2.any')}</option>
        {options.map((o) => <option key={o.id} value={o.id}>{o.name}</option>)}
      </select>
    </label>
  );
}

export function StorePages({ deps, opening, close }: { deps: StorePagesDeps; opening: StoreOpening; close: () => void }) {
  const { t, catalogue: client } = deps;
  const state = useSyncExternalStore(client.subscribe.bind(client), () => client.get());
  const patterns = useSyncExternalStore(deps.actions.patterns.subscribe.bind(deps.actions.patterns), () => deps.actions.patterns.get());
  const [place, setPlace] = useState<StorePlace>(placeOf(opening.place, deps.graphicsEnabled));
  const [filter, setFilter] = useState<StoreFilter>({ ...NO_FILTER, category: opening.category ?? null });
  const [open, setOpen] = useState<string | null>(opening.listingId ?? null);
  const backTo = useRef<string | null>(null);
  const results = useRef<HTMLDivElement | null>(null);
  const search = useRef<HTMLInputElement | null>(null);

  useEffect(() => {
    void client.load();
    void deps.actions.refreshPatterns();
  }, [client, deps]);

  // A listing's page stays while the catalogue reloads after one of its actions.
  const lastCatalogue = useRef(state.catalogue);
  if (state.catalogue) lastCatalogue.current = state.catalogue;
  const index = useMemo(() => (state.catalogue ? browseIndex(state.catalogue) : null), [state.catalogue]);
  const shown = useMemo(() => (index ? filterListings(index, place, filter) : []), [index, place, filter]);

  // The search takes the focus once the catalogue is in, unless the user has moved on.
  useEffect(() => {
    const at = document.activeElement;
    if (state.status === 'ready' && search.current && (at === null || at === document.body || at.getAttribute('role') === 'dialog')) search.current.focus();
  }, [state.status]);

  // "Back" gives the focus to the listing's card again.
  useEffect(() => {
    if (open !== null || backTo.current === null) return;
    const id = backTo.current;
    backTo.current = null;
    const cards = results.current?.querySelectorAll<HTMLElement>('[data-listing]') ?? [];
    [...cards].find((card) => card.dataset.listing === id)?.focus();
  }, [open]);

  let body;
  if (state.status === 'legacy') {
    body = (
      <>
        <p role="note">{t('store.v2.legacyNote')}</p>
        {deps.legacy?.(close)}
      </>
    );
  } else if (state.status === 'failed') {
    body = (
      <div>
        <p role="alert">{t(`store.v2.failure.${state.failure ?? 'unavailable'}`)}</p>
        <button type="button" className="ql-button" data-autofocus onClick={() => void client.load(true)}>{t('store.v2.tryAgain')}</button>
      </div>
    );
  } else if (open !== null && lastCatalogue.current) {
    body = (
      <ListingDetailView deps={deps} listingId={open} catalogue={lastCatalogue.current} close={close} onBack={() => {
        backTo.current = open;
        setOpen(null);
      }} />
    );
  } else if (state.status !== 'ready' || !index || !state.catalogue) {
    body = <p role="status">{t('store.v2.loading')}</p>;
  } else {
    const catalogue = state.catalogue;
    const choices = filterChoices(catalogue, place);
    const family = filter.familyId === null ? undefined : catalogue.families.find((f) => f.id === filter.familyId);
    const section = filter.sectionId === null ? undefined : catalogue.sections.find((s) => s.id === filter.sectionId);
    const heading = place === 'graphics' ? t('store.v2.heading.graphics') : (family?.name ?? section?.name ?? t('store.v2.heading.templates'));
    const count = t(place === 'graphics' ? 'store.v2.count.packs' : 'store.v2.count.templates', { count: shown.length });
    const choosePlace = (p: StorePlace) => {
      setPlace(p);
      results.current?.scrollTo?.({ top: 0 });
    };
    const tiles = place === 'patterns' && filter.familyId === null ? collections(catalogue) : [];
    body = (
      <>
        <div role="group" aria-label={t('store.v2.places')} className="ql-store__row">
          <button type="button" aria-pressed={place === 'patterns'} data-place="patterns" onClick={() => choosePlace('patterns')}>
            <strong>{t('store.v2.place.patterns')}</strong> <span>{t('store.v2.place.patterns.hint')}</span>
          </button>
          {deps.graphicsEnabled && (
            <button type="button" aria-pressed={place === 'graphics'} data-place="graphics" onClick={() => choosePlace('graphics')}>
              <strong>{t('store.v2.place.graphics')}</strong> <span>{t('store.v2.place.graphics.hint')}</span>
            </button>
          )}
        </div>
        <div className="ql-store__row">
          <input ref={search} type="search" data-autofocus aria-label={t('store.v2.search')} placeholder={t('store.v2.search')} value={filter.search}
            onChange={(e) => setFilter((f) => ({ ...f, search: e.target.value }))} />
          {place === 'patterns' && (
            <>
              <Choice t={t} label={t('store.v2.section')} value={filter.sectionId} options={choices.sections}
                onChange={(v) => setFilter((f) => ({ ...f, sectionId: v }))} />
              <Choice t={t} label={t('store.v2.category')} value={filter.category} options={choices.categories.map((c) => ({ id: c, name: categoryName(t, c) }))}
                onChange={(v) => setFilter((f) => ({ ...f, category: v }))} />
              <Choice t={t} label={t('store.v2.collection')} value={filter.familyId} options={choices.families}
                onChange={(v) => setFilter((f) => ({ ...f, familyId: v }))} />
            </>
          )}
          {hasFilter(filter) && <button type="button" className="ql-button" onClick={() => setFilter(NO_FILTER)}>{t('store.v2.clearFilters')}</button>}
        </div>
        <div ref={results} className="ql-store__results">
          {tiles.length > 0 && (
            <section aria-label={t('store.v2.collections')}>
              <ul className="ql-store__grid">
                {tiles.map((tile) => (
                  <li key={tile.family.id}>
                    <button type="button" className="ql-store__card" data-family={tile.family.id}
                      onClick={() => setFilter({ ...NO_FILTER, familyId: tile.family.id })}>
                      <span className="ql-store__pics">
                        {tile.pictures.map((p) => <img key={p.path} src={pictureAddress(deps.mediaBase, p)} alt="" />)}
                      </span>
                      {tile.badge && <span className="ql-badge">{t(`store.v2.picture.${tile.badge}`)}</span>}
                      <span className="ql-store__name">{tile.family.name}</span>
                      <span>{t('store.v2.designs', { count: tile.count })}</span>
                      {tile.family.description && <span>{tile.family.description}</span>}
                    </button>
                  </li>
                ))}
              </ul>
            </section>
          )}
          <h3>{heading}</h3>
          <p role="status">{count}</p>
          <ul className="ql-store__grid" aria-label={t('store.v2.results')}>
            {shown.map((l) => (
              <Card key={l.id} deps={deps} listing={l} index={index} update={updateAvailable(l, patterns)} onOpen={() => setOpen(l.id)} />
            ))}
          </ul>
        </div>
      </>
    );
  }

  return (
    <DialogFrame kind="store" className="ql-store" title={t('store.v2.title')} onClose={close}>
      {body}
    </DialogFrame>
  );
}

export function StoreDialog({ dialog, close }: DialogViewProps) {
  const deps = dialog.deps as StorePagesDeps;
  const opening = (dialog.opening as StoreOpening | undefined) ?? {};
  return <StorePages deps={deps} opening={opening} close={close} />;
}
