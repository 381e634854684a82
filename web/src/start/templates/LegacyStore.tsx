// The earlier template store, shown inside the store dialog while the store
// service has no signed catalogue yet: the templates of the templates store
// by category, a template's sizes and "New pattern", and the pattern maker's
// garments with "Make it".
import { useEffect, useState, useSyncExternalStore } from 'react';
import type { CraftId } from '../../core';
import { cellAspect, defaultGauge } from '../../core/crafts';
import type { Core } from '../../core-record/core';
import { CARDS, defaultEngine } from '../../pattern-maker/cards';
import { sizesIncluded } from '../../pattern-maker/GarmentStep';
import { premiumTemplate } from '../../pattern-maker/premium';
import { PremiumTemplateDetail } from '../../pattern-maker/PremiumTemplate';
import { PATTERN_MAKER_INTENT } from '../steps';
import { blankChart } from '../blank-chart';
import { CATEGORIES, isSizeTemplate, type SizeStitch, type SizeTemplate, type TemplateDefinition } from './definition';
import { sizeGroups, sizeLabel } from './display';
import { startFromTemplate } from './start-template';
import type { TemplateItem } from './store';

type T = Core['t'];

const NO_TEMPLATES = Object.freeze({ status: 'idle' as const, items: [] as TemplateItem[], owned: [], failure: null });
const NO_SUBSCRIPTION = () => () => undefined;

/** The drawn paper's grid step for the size templates of these categories. */
export const PAPER_STEPS: Readonly<Record<string, number>> = Object.freeze({ blanket: 5, scarf: 6, pillow: 7 });

/** "All" and the categories present, in the store's order. */
export function legacyChips(items: readonly Pick<TemplateItem, 'category'>[]): string[] {
  return CATEGORIES.filter((c) => items.some((i) => i.category === c));
}

function GridPaper({ step }: { step: number }) {
  const lines = [];
  for (let x = step; x < 60; x += step) lines.push(<line key={`x${x}`} x1={x} y1={0} x2={x} y2={60} />);
  for (let y = step; y < 60; y += step) lines.push(<line key={`y${y}`} x1={0} y1={y} x2={60} y2={y} />);
  return (
    <svg viewBox="0 0 60 60" width={60} height={60} aria-hidden="true" className="ql-legacy__paper">
      <rect width={60} height={60} fill="#ffffff" stroke="#6c6a66" />
      <g stroke="#bdbbb7" strokeWidth={0.5}>{lines}</g>
    </svg>
  );
}

function Thumb({ item }: { item: TemplateItem }) {
  const step = item.isSizeTemplate ? PAPER_STEPS[item.category] : undefined;
  if (step !== undefined) return <GridPaper step={step} />;
  return item.preview ? <img src={item.preview} alt="" width={60} height={60} /> : <span className="ql-legacy__nopic" />;
}

function stitchWords(t: T, stitch: SizeStitch, terms: 'US' | 'UK'): string {
  return t(`store.legacy.stitch.${stitch}.${terms}`);
}

function SizeTemplateDetail({ core, template, close, onBack }: { core: Core; template: SizeTemplate; close: () => void; onBack: () => void }) {
  const { t } = core;
  const terms = core.settings.get().editor.terms;
  const [stitch, setStitch] = useState<SizeStitch>(template.stitches[0]!);
  const [sizeId, setSizeId] = useState(template.sizes[0]!.id);
  const [failed, setFailed] = useState(false);
  const gauge = defaultGauge('graphghan', stitch);
  const aspect = gauge ? cellAspect(gauge) : 1;
  const groups = sizeGroups(template) ?? [{ name: '', sizes: template.sizes }];
  const create = async () => {
    setFailed(false);
    let id: string | null = null;
    try {
      id = await startFromTemplate({ t, settings: core.settings, documents: core.documents }, template, sizeId, stitch);
    } catch {
      id = null;
    }
    if (id !== null) close();
    else setFailed(true);
  };
  return (
    <div className="ql-legacy__detail">
      <button type="button" className="ql-button" onClick={onBack}>{t('store.v2.back')}</button>
      <h3>{template.name}</h3>
      <div role="radiogroup" aria-label={t('store.v2.stitch')} className="ql-store__row">
        {template.stitches.map((s) => (
          <button key={s} type="button" role="radio" aria-checked={s === stitch} onClick={() => setStitch(s)}>{stitchWords(t, s, terms)}</button>
        ))}
      </div>
      <div role="radiogroup" aria-label={t('store.v2.shapeAndSize')}>
        {groups.map((g) => (
          <div key={g.name} className="ql-store__row" role="group" aria-label={g.name || undefined}>
            {g.sizes.map((s) => {
              const w = s.cols * aspect;
              const k = 36 / Math.max(w, s.rows);
              return (
                <button key={s.id} type="button" role="radio" aria-checked={s.id === sizeId} data-size={s.id} onClick={() => setSizeId(s.id)} className="ql-legacy__size">
                  <span className="ql-legacy__shape" style={{ width: Math.max(2, w * k), height: Math.max(2, s.rows * k) }} />
                  <span>{sizeLabel(s)}</span>
                  <span>{t('store.size.countsShort', { cols: s.cols, rows: s.rows })}</span>
                </button>
              );
            })}
          </div>
        ))}
      </div>
      <button type="button" className="ql-button ql-button--primary" onClick={() => void create()}>{t('store.legacy.newPattern')}</button>
      {failed && <p role="alert">{t('store.v2.action.failed')}</p>}
    </div>
  );
}

function OtherTemplateDetail({ core, item, close, onBack }: { core: Core; item: TemplateItem; close: () => void; onBack: () => void }) {
  const { t } = core;
  const def = item.definition as unknown as TemplateDefinition;
  const sizes = Array.isArray(def.sizes) ? def.sizes : [];
  const [sizeId, setSizeId] = useState(sizes[0]?.id ?? '');
  const [failed, setFailed] = useState(false);
  const craft = (def.suggestedCrafts?.[0] ?? 'graphghan') as CraftId;
  const size = sizes.find((s) => s.id === sizeId);
  const unitWord = (u: string) => t(`store.legacy.unit.${u}`);
  const sizeText = (s: (typeof sizes)[number]) =>
    s.unit === 'stitches' ? t('store.legacy.size.stitches', { width: s.width, length: s.length })
      : s.unit === 'tiles' ? t('store.legacy.size.tiles', { width: s.width, length: s.length })
        : s.measure === 'circumference' ? t('store.legacy.size.around', { width: s.width, length: s.length, unit: unitWord(s.unit) })
          : t('store.legacy.size.flat', { width: s.width, length: s.length, unit: unitWord(s.unit) });
  const create = async () => {
    setFailed(false);
    if (!size || size.cols === undefined || size.rows === undefined) return;
    try {
      const { units, terms } = core.settings.get().editor;
      const title = t('store.v2.blankTitle', { name: def.name, size: size.label });
      const pattern = blankChart({ craft, cols: size.cols, rows: size.rows, gauge: defaultGauge(craft), title, units, terms }, t);
      const snapshot = core.documents.getSnapshot();
      const active = snapshot.tabs.find((x) => x.id === snapshot.activeId);
      const id = await core.documents.createChart({ pattern, baseName: title, numbered: false }, active?.kind === 'start' ? active.id : undefined);
      if (id !== null) close();
      else setFailed(true);
    } catch {
      setFailed(true);
    }
  };
  return (
    <div className="ql-legacy__detail">
      <button type="button" className="ql-button" onClick={onBack}>{t('store.v2.back')}</button>
      {item.preview && <img src={item.preview} alt="" />}
      <h3>{item.name}</h3>
      {def.description && <p>{def.description}</p>}
      <dl>
        <dt>{t('store.legacy.made')}</dt><dd>{t(`store.legacy.construction.${def.construction}`)}</dd>
        <dt>{t('store.legacy.goodFor')}</dt><dd>{(def.suggestedCrafts ?? []).map((c) => t(`craft.${c}`)).join(', ')}</dd>
        <dt>{t('store.legacy.zones')}</dt><dd>{(def.zones ?? []).map((z) => z.label).join(', ')}</dd>
      </dl>
      <div role="radiogroup" aria-label={t('store.v2.shapeAndSize')} className="ql-store__row">
        {sizes.map((s) => (
          <button key={s.id} type="button" role="radio" aria-checked={s.id === sizeId} onClick={() => setSizeId(s.id)}>
            {s.label} · {sizeText(s)}
          </button>
        ))}
      </div>
      <button type="button" className="ql-button ql-button--primary" disabled={!size || size.cols === undefined} onClick={() => void create()}>{t('store.legacy.newPattern')}</button>
      {failed && <p role="alert">{t('store.v2.action.failed')}</p>}
    </div>
  );
}

export function LegacyStore({ core, close }: { core: Core; close: () => void }) {
  const { t } = core;
  const source = core.templates;
  const snapshot = useSyncExternalStore(source ? source.subscribe : NO_SUBSCRIPTION, source ? source.getSnapshot : () => NO_TEMPLATES);
  const [chip, setChip] = useState<string | null>(null);
  const [open, setOpen] = useState<TemplateItem | null>(null);
  const [premium, setPremium] = useState<string | null>(null);
  useEffect(() => void source?.load(), [source]);
  // Back from a detail puts the focus on the card it was opened from.
  const [backTo, setBackTo] = useState<{ attr: 'template' | 'premiumCard'; id: string } | null>(null);
  useEffect(() => {
    if (open || premium || backTo === null) return;
    // Compared as data, not written into a selector: a template id is the store's text.
    const cards = [...document.querySelectorAll<HTMLElement>(backTo.attr === 'template' ? '[data-template]' : '[data-premium-card]')];
    cards.find((el) => el.dataset[backTo.attr] === backTo.id)?.focus();
    setBackTo(null);
  }, [open, premium, backTo]);
  const openPatternMaker = (card: string) => {
    core.documents.openStartTab();
    core.overlays.setStartIntent(`${PATTERN_MAKER_INTENT}:${card}`);
    close();
  };

  if (premium) {
    const shown = premiumTemplate(premium);
    const back = (
      <button type="button" className="ql-button" onClick={() => { setBackTo({ attr: 'premiumCard', id: premium }); setPremium(null); }}>{t('store.v2.back')}</button>
    );
    if (shown) {
      const unit = core.settings.get().editor.units === 'metric' ? 'cm' : 'in';
      return <PremiumTemplateDetail t={t} premium={shown} unit={unit} back={back} onMake={() => openPatternMaker(shown.cardId)} />;
    }
  }
  if (open) {
    const back = () => {
      setBackTo({ attr: 'template', id: open.id });
      setOpen(null);
    };
    return isSizeTemplate(open.definition)
      ? <SizeTemplateDetail core={core} template={open.definition} close={close} onBack={back} />
      : <OtherTemplateDetail core={core} item={open} close={close} onBack={back} />;
  }
  const items = snapshot.items;
  const chips = legacyChips(items);
  const shown = chip === null ? items : items.filter((i) => i.category === chip);
  // The garments come from the pattern maker itself, so they stay on offer while the templates cannot load.
  const premiumCards = CARDS.filter((card) => defaultEngine(card.id) !== null);
  return (
    <div className="ql-legacy">
      <h3>{t('store.legacy.templates')}</h3>
      {snapshot.status === 'failed' ? (
        <div>
          <p role="alert">{t(snapshot.failure === 'offline' ? 'store.loadFailed' : 'store.loadFailed.serverTrouble')}</p>
          <button type="button" className="ql-button" onClick={() => void source?.load(true)}>{t('store.v2.tryAgain')}</button>
        </div>
      ) : (
      <>
      <div role="group" aria-label={t('store.v2.category')} className="ql-store__row">
        <button type="button" aria-pressed={chip === null} onClick={() => setChip(null)}>{t('store.legacy.all')}</button>
        {chips.map((c) => (
          <button key={c} type="button" aria-pressed={chip === c} onClick={() => setChip(c)}>{t(`store.v2.category.${c}`)}</button>
        ))}
      </div>
      {snapshot.status === 'loading' && items.length === 0 && <p role="status">{t('store.v2.loading')}</p>}
      {snapshot.status !== 'loading' && shown.length === 0 && <p>{t('store.legacy.empty')}</p>}
      <ul className="ql-store__grid">
        {shown.map((item) => {
          const count = Array.isArray(item.definition.sizes) ? item.definition.sizes.length : 0;
          return (
            <li key={item.id}>
              <button type="button" className="ql-store__card" data-template={item.id} onClick={() => setOpen(item)}>
                <Thumb item={item} />
                <span className="ql-store__name">{item.name}</span>
                <span>{t(item.isSizeTemplate ? 'store.legacy.blankSizes' : 'store.legacy.sizes', { count })}</span>
                {item.definition.generic === true && <span className="ql-badge">{t('store.legacy.sample')}</span>}
              </button>
            </li>
          );
        })}
      </ul>
      </>
      )}
      <h3>{t('store.legacy.premium')}</h3>
      <ul className="ql-store__grid">
        {premiumCards.map((card) => (
          <li key={card.id}>
            <button type="button" className="ql-store__card" data-premium-card={card.id} onClick={() => setPremium(card.id)}>
              <span className="ql-store__name">{t(`pm.garment.${card.id}.name`)}</span>
              <span>{t(`pm.garment.${card.id}.blurb`)}</span>
              <span>{sizesIncluded(t, card)}</span>
            </button>
            <button type="button" className="ql-button" data-make={card.id} onClick={() => openPatternMaker(card.id)}>{t('store.legacy.makeIt')}</button>
          </li>
        ))}
      </ul>
    </div>
  );
}
