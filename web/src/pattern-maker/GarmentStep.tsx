// The garment step: the cards in their groups, moved through with the arrow
// keys, Home and End, and the chosen card's details.
import { useRef, type KeyboardEvent } from 'react';
import type { Lookup } from '../strings';
import { availableTemplate, availableCardOrder, cardDef, defaultEngine, groupedCards, SIZES_AUDIENCE_ORDER, availableEntries, type CardDef } from './cards';
import { cardLook, lookAltKey } from './card-looks';
import { LOOK_PICTURES } from './card-pictures';
import type { CardId } from './entries';
import { stateEntry, type PatternMakerState } from './state';
import { audienceName, sizeName } from './words';

export interface GarmentStepProps {
  t: Lookup;
  state: PatternMakerState;
  onChoose(cardId: CardId): void;
}

/** "{audience} {from} to {to}" for each audience of the card, in the listing order. */
export function sizesIncluded(t: Lookup, card: CardDef): string {
  const entries = availableEntries(card);
  const lines = SIZES_AUDIENCE_ORDER.flatMap((audience) =>
    entries
      .filter((e) => e.audience === audience)
      .slice(0, 1)
      .map((e) => {
        const sizes = availableTemplate(e.engineId)!.sizes;
        return t('pm.garment.sizesLine', { audience: audienceName(t, audience), from: sizeName(t, e, sizes[0]!), to: sizeName(t, e, sizes.at(-1)!) });
      }),
  );
  return lines.length > 0 ? lines.join(' · ') : t('pm.garment.soon');
}

export function GarmentStep({ t, state, onChoose }: GarmentStepProps) {
  const listRef = useRef<HTMLDivElement | null>(null);
  const groups = groupedCards();
  const order = availableCardOrder();
  const chosen = state.cardId ? cardDef(state.cardId) : null;
  /** A card's picture: the chosen card follows the current entry's audience and style, the others their default entry. */
  const pictureOf = (cardId: string) => {
    const look = cardLook(cardId, cardId === state.cardId ? stateEntry(state) : defaultEngine(cardId));
    return look && Object.hasOwn(LOOK_PICTURES, look.slug) ? { src: LOOK_PICTURES[look.slug]!, ground: look.ground, alt: t(lookAltKey(look.slug)) } : null;
  };

  const move = (e: KeyboardEvent) => {
    const at = order.findIndex((c) => c.id === state.cardId);
    let next: number | null = null;
    if (e.key === 'ArrowDown') next = Math.min(order.length - 1, at + 1);
    else if (e.key === 'ArrowUp') next = Math.max(0, at - 1);
    else if (e.key === 'Home') next = 0;
    else if (e.key === 'End') next = order.length - 1;
    if (next === null) return;
    e.preventDefault();
    const card = order[next]!;
    onChoose(card.id);
    requestAnimationFrame(() => {
      const el = listRef.current?.querySelector<HTMLElement>(`[data-pm-card="${card.id}"]`);
      el?.focus();
      el?.scrollIntoView?.({ block: 'nearest' });
    });
  };

  if (order.length === 0) return <p className="ql-pm-empty">{t('pm.garment.none')}</p>;
  return (
    <div className="ql-pm-garment">
      <div className="ql-pm-garment__list" ref={listRef}>
        <h2>{t('pm.garment.heading')}</h2>
        <p className="ql-pm-muted">{t('pm.garment.count', { count: order.length })}</p>
        {groups.map(({ group, cards }) => (
          <section key={group} aria-label={t(`pm.garment.group.${group}`)}>
            <h3>{t('pm.garment.groupCount', { group: t(`pm.garment.group.${group}`), count: cards.length })}</h3>
            <div className="ql-pm-cards" role="listbox" aria-label={t(`pm.garment.group.${group}`)} onKeyDown={move}>
              {cards.map((card) => {
                const name = t(`pm.garment.${card.id}.name`);
                if (group === 'soon') {
                  return (
                    <div key={card.id} role="group" aria-disabled="true" aria-label={t('pm.garment.soonLabel', { name })} className="ql-pm-card ql-pm-card--soon">
                      <span className="ql-pm-card__name">{name}</span>
                      <span className="ql-pm-card__status">{t('pm.garment.soon')}</span>
                    </div>
                  );
                }
                const selected = card.id === state.cardId;
                return (
                  <div
                    key={card.id}
                    role="option"
                    tabIndex={selected || (!state.cardId && card === order[0]) ? 0 : -1}
                    aria-selected={selected}
                    data-pm-card={card.id}
                    className="ql-pm-card"
                    onClick={() => onChoose(card.id)}
                    onKeyDown={(e) => {
                      if (e.key === ' ' || e.key === 'Enter') {
                        e.preventDefault();
                        onChoose(card.id);
                      }
                    }}
                  >
                    {(() => {
                      const picture = pictureOf(card.id);
                      // The first twelve cards load their pictures at once, the others as they scroll into view.
                      return picture ? (
                        <span className="ql-pm-card__picture" style={{ background: picture.ground }}>
                          <img src={picture.src} alt={picture.alt} loading={order.indexOf(card) < 12 ? 'eager' : 'lazy'} />
                        </span>
                      ) : <span className={`ql-pm-card__icon ql-pm-icon--${card.icon}`} aria-hidden="true" />;
                    })()}
                    <span className="ql-pm-card__name">{name}</span>
                    <span className="ql-pm-card__blurb">{t(`pm.garment.${card.id}.blurb`)}</span>
                    {selected && <span className="ql-pm-card__status">✓ {t('pm.garment.chosen')}</span>}
                  </div>
                );
              })}
            </div>
          </section>
        ))}
      </div>
      {chosen && (
        <aside className="ql-pm-garment__details" aria-label={t(`pm.garment.${chosen.id}.name`)}>
          {(() => {
            const picture = pictureOf(chosen.id);
            return picture ? (
              <figure className="ql-pm-garment__picture" style={{ background: picture.ground }}>
                <img src={picture.src} alt={picture.alt} />
                <figcaption className="ql-pm-muted">{t('pm.garment.preview')}</figcaption>
              </figure>
            ) : <p className="ql-pm-muted">{t('pm.garment.preview')}</p>;
          })()}
          <h3>{t(`pm.garment.${chosen.id}.name`)}</h3>
          <p>{t(`pm.garment.${chosen.id}.blurb`)}</p>
          <h4>{t('pm.garment.sizesIncluded')}</h4>
          <p>{sizesIncluded(t, chosen)}</p>
          <button type="button" className="ql-button" aria-pressed={state.cardId === chosen.id} onClick={() => onChoose(chosen.id)}>
            {state.cardId === chosen.id ? `✓ ${t('pm.garment.selected')}` : t('pm.garment.choose')}
          </button>
        </aside>
      )}
    </div>
  );
}
