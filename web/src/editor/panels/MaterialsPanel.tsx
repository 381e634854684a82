/**
 * "Materials and cost": how much yarn the chart needs (from a typical figure
 * or the user's swatch), what the user owns and must buy with the dye lots,
 * the price of each yarn, the user's time, and the money it comes to.
 */
import { useEffect, useId, useMemo, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import type { CommandRecord } from '../../commands';
import { orderedPalette, setFiletYarnAmount, setGauge } from '../../core';
import {
  currencyName, defaultCurrency, formatMoney, fromMinor, moneyFieldText, projectHours, readMoney, regionOf, setProjectHours,
  supportedCurrencies, type MaterialsPlan, type PlanRow, type Price,
} from '../../yarn';
import type { EditorController } from '../canvas/controller';
import { useDocumentRevision, useUiState } from '../react-bindings';
import { defaultLine, interfaceLocale, libraryOf, matchAllToLine, stashOf, stashSettingsOf, workedInYarn } from '../yarn-ops';
import {
  gaugeWith, lotWarning, perCellText, planFor, priceBookOf, readHours, readWaste, rowFacts, rowName, swatchYardsPerCell,
} from './materials-view';
import './materials.css';

type T = (key: string, vars?: Record<string, string | number>) => string;

export interface MaterialsPanelProps {
  ctl: EditorController;
  run: (id: string, args?: Record<string, unknown>) => void;
  commandOf: (id: string) => CommandRecord | undefined;
}

const MEASURE_COMMAND = 'chart.measureGauge';
const chip = (rgb: { r: number; g: number; b: number } | null) => (rgb ? { background: `rgb(${rgb.r}, ${rgb.g}, ${rgb.b})` } : { background: '#999' });
const onEnter = (commit: () => void) => (ev: KeyboardEvent<HTMLInputElement>) => {
  if (ev.key === 'Enter') commit();
};

/** The book, the stash and the chart together; recomputed when any of them changes. */
export function useMaterialsPlan(ctl: EditorController) {
  const revision = useDocumentRevision(ctl.doc);
  const s = useUiState(ctl.store);
  const stash = stashOf(ctl);
  const stashSnap = useSyncExternalStore((l) => stash.subscribe(l), () => stash.get());
  const prices = priceBookOf(ctl);
  const book = useSyncExternalStore((l) => prices.subscribe(l), () => prices.get());
  const locale = interfaceLocale();
  const codes = useMemo(() => supportedCurrencies(), []);
  // The region is the browser's (the system's), not the interface language's.
  const currency = book.currency ?? defaultCurrency(regionOf(typeof navigator !== 'undefined' ? navigator.language : locale), codes);
  const plan = useMemo(
    () => planFor(ctl, s.materialsSource, stashSnap, book, currency),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [ctl, revision, ctl.doc.revision, s.materialsSource, stashSnap, book, currency],
  );
  return { plan, book, currency, codes, locale, choice: s.materialsSource };
}

/** A money field: point or comma, 0–1,000,000, blank removes; anything else is marked and the old value kept. */
function MoneyField({ t, label, value, currency, onSet, disabled }: {
  t: T; label: string; value: number | null; currency: string | null; onSet: (amount: number | null) => void; disabled?: boolean;
}) {
  const [text, setText] = useState(moneyFieldText(value));
  const [invalid, setInvalid] = useState(false);
  const errorId = useId();
  useEffect(() => {
    setText(moneyFieldText(value));
    setInvalid(false);
  }, [value]);
  const commit = () => {
    const read = readMoney(text, currency);
    if (read.kind === 'invalid') {
      setInvalid(true);
      return;
    }
    setInvalid(false);
    const next = read.kind === 'empty' ? null : read.amount;
    setText(moneyFieldText(next));
    if (next !== value) onSet(next);
  };
  return (
    <>
      <input
        className="ql-materials__money"
        aria-label={label}
        inputMode="decimal"
        value={text}
        disabled={disabled}
        aria-invalid={invalid || undefined}
        aria-describedby={invalid ? errorId : undefined}
        onChange={(ev) => setText(ev.target.value)}
        onBlur={commit}
        onKeyDown={onEnter(commit)}
      />
      {invalid && <span id={errorId} className="ql-materials__error" role="alert">{t('materials.price.invalid')}</span>}
    </>
  );
}

function ReadOnlyNote({ ctl }: { ctl: EditorController }) {
  if (ctl.canEdit()) return null;
  return <p className="ql-caption" role="note">{ctl.props.readOnlyMessage || ctl.t('editor.readOnly.banner')}</p>;
}

function CountsOnly({ ctl, plan, t }: { ctl: EditorController; plan: MaterialsPlan; t: T }) {
  const anyBeadSize = plan.rows.some((r) => r.entry?.yarn?.beadSize);
  const beads = plan.craft !== 'diamondPainting';
  return (
    <>
      <ul className="ql-materials__rows" aria-label={t('materials.countsOnly.list')}>
        {plan.rows.map((r) => (
          <li key={r.key} className="ql-materials__row">
            <span className="ql-swatch__chip" style={chip(r.entry?.rgb ?? null)} aria-hidden="true" />
            <span className="ql-materials__name">{rowName(t, r, plan.craft)}</span>
            <span>{t('materials.countsOnly.count', { count: r.squares, cell: t(`noun.cell.${plan.craft}`), cells: t(`noun.cellsPlural.${plan.craft}`) })}</span>
            {r.grams !== null && <span>{t('materials.aboutGrams', { n: Math.max(1, Math.round(r.grams)) })}</span>}
          </li>
        ))}
      </ul>
      {beads && !anyBeadSize && <p className="ql-caption">{t('materials.beadSizeHint')}</p>}
    </>
  );
}

function SwatchForm({ ctl, plan, t }: { ctl: EditorController; plan: MaterialsPlan; t: T }) {
  const pattern = ctl.doc.pattern;
  const [amount, setAmount] = useState('');
  const [count, setCount] = useState('');
  const [unit, setUnit] = useState<'yd' | 'm'>(pattern.units === 'metric' ? 'm' : 'yd');
  const [invalid, setInvalid] = useState(false);
  const canEdit = ctl.canEdit();
  const squares = t(`noun.cellsPlural.${pattern.craft}`);
  const commit = () => {
    if (amount.trim() === '' || count.trim() === '') return;
    const perCell = swatchYardsPerCell(amount, unit, count);
    if (perCell === null) {
      setInvalid(true);
      return;
    }
    setInvalid(false);
    if (pattern.gauge?.yardsPerCell === perCell) return;
    ctl.perform(setGauge(gaugeWith(pattern, { yardsPerCell: perCell })), t('materials.swatch.history'));
  };
  const stored = plan.source?.kind === 'swatch' ? plan.source.yardsPerCell : null;
  return (
    <fieldset className="ql-materials__swatch" disabled={!canEdit}>
      <legend>{t('materials.swatch.form')}</legend>
      <span>{t('materials.swatch.used')}</span>
      <input aria-label={t('materials.swatch.amount')} inputMode="decimal" value={amount} aria-invalid={invalid || undefined}
        onChange={(ev) => setAmount(ev.target.value)} onBlur={commit} onKeyDown={onEnter(commit)} />
      <span role="radiogroup" aria-label={t('materials.swatch.unit')} className="ql-materials__unit">
        {(['yd', 'm'] as const).map((u) => (
          <label key={u}>
            <input type="radio" name="ql-materials-unit" checked={unit === u} onChange={() => setUnit(u)} />
            {t(`materials.swatch.${u}`)}
          </label>
        ))}
      </span>
      <span>{t('materials.swatch.ofYarn')}</span>
      <span>{t('materials.swatch.for')}</span>
      <input aria-label={t('materials.swatch.count', { squares })} inputMode="decimal" value={count} aria-invalid={invalid || undefined}
        onChange={(ev) => setCount(ev.target.value)} onBlur={commit} onKeyDown={onEnter(commit)} />
      <span>{squares}</span>
      {invalid && <span className="ql-materials__error" role="alert">{t('materials.swatch.invalid')}</span>}
      {stored !== null && <p>{t('materials.swatch.result', { perCell: perCellText(t, stored, pattern), waste: plan.wastePercent })}</p>}
    </fieldset>
  );
}

function WasteField({ ctl, plan, t }: { ctl: EditorController; plan: MaterialsPlan; t: T }) {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState(String(plan.wastePercent));
  const [invalid, setInvalid] = useState(false);
  useEffect(() => setText(String(plan.wastePercent)), [plan.wastePercent]);
  const canEdit = ctl.canEdit();
  if (!open) return <button type="button" disabled={!canEdit} onClick={() => setOpen(true)}>{t('materials.waste.change')}</button>;
  const commit = () => {
    const waste = readWaste(text);
    if (waste === null) {
      setInvalid(true);
      return;
    }
    setInvalid(false);
    if (waste !== plan.wastePercent) ctl.perform(setGauge(gaugeWith(ctl.doc.pattern, { wastePercent: waste })), t('materials.waste.history'));
  };
  return (
    <label className="ql-materials__field">
      {t('materials.waste.label')}
      <input inputMode="decimal" value={text} disabled={!canEdit} aria-invalid={invalid || undefined} autoFocus
        onChange={(ev) => setText(ev.target.value)} onBlur={commit} onKeyDown={onEnter(commit)} />
      {invalid && <span className="ql-materials__error" role="alert">{t('materials.waste.invalid')}</span>}
    </label>
  );
}

function FiletSkeins({ ctl, plan, t }: { ctl: EditorController; plan: MaterialsPlan; t: T }) {
  const current = plan.rows[0]?.setByYou ? plan.rows[0].skeins : null;
  const [text, setText] = useState(current === null ? '' : String(current));
  useEffect(() => setText(current === null ? '' : String(current)), [current]);
  const commit = () => {
    const trimmed = text.trim();
    if (!/^\d{1,4}$/.test(trimmed) || Number(trimmed) === current) return;
    ctl.perform(setFiletYarnAmount(Number(trimmed)), t('materials.filetHistory'));
  };
  return (
    <label className="ql-materials__field">
      {t('materials.filetSkeins')}
      <input inputMode="numeric" value={text} disabled={!ctl.canEdit() || plan.rows.length === 0}
        onChange={(ev) => setText(ev.target.value)} onBlur={commit} onKeyDown={onEnter(commit)} />
    </label>
  );
}

function typicalLabel(ctl: EditorController, plan: MaterialsPlan, t: T): string {
  const src = plan.source;
  if (src?.kind === 'typicalFloss') return t('materials.typical.labelFloss', { count: src.fabricCount, strands: src.strands });
  if (src?.kind !== 'typical') return '';
  const craft = t(`craft.${plan.craft}.short`).toLowerCase();
  const weight = t(`materials.weight.${src.weight}`);
  const stitch = ctl.doc.pattern.instructions.rowStitch;
  if ((plan.craft === 'graphghan' || plan.craft === 'tapestry') && stitch && stitch !== 'sc') {
    return t('materials.typical.labelStitch', { weight, craft, stitch: t(`materials.stitch.${stitch}`) });
  }
  return t('materials.typical.label', { weight, craft });
}

function HowMuch({ ctl, plan, t, choice, commandOf, run }: MaterialsPanelProps & { plan: MaterialsPlan; t: T; choice: 'typical' | 'swatch' | null }) {
  const pattern = ctl.doc.pattern;
  const filet = plan.craft === 'filet';
  const usingTypical = plan.source?.kind === 'typical' || plan.source?.kind === 'typicalFloss';
  const showSwatch = !filet && (plan.source?.kind === 'swatch' || choice === 'swatch' || plan.source === null);
  const pick = (source: 'typical' | 'swatch') => ctl.store.set({ materialsSource: source });
  return (
    <section className="ql-materials__section" aria-labelledby="ql-materials-howmuch">
      <h3 id="ql-materials-howmuch" className="ql-panel__subtitle">{t('materials.howMuch')}</h3>
      {plan.craft === 'crossStitch' && <p className="ql-caption">{t('materials.crossScope')}</p>}
      {!filet && plan.typicalAvailable && (
        <div role="radiogroup" aria-label={t('materials.source.label')} className="ql-materials__switch">
          {(['typical', 'swatch'] as const).map((source) => (
            <label key={source}>
              <input type="radio" name="ql-materials-source" checked={source === 'typical' ? !showSwatch : showSwatch} onChange={() => pick(source)} />
              {t(`materials.source.${source}`)}
            </label>
          ))}
        </div>
      )}
      {filet && (
        <>
          <p>{t('materials.filetNote')}</p>
          <FiletSkeins ctl={ctl} plan={plan} t={t} />
        </>
      )}
      {!filet && !showSwatch && usingTypical && (
        <>
          <p>
            {t('materials.estimate')}{' '}
            {plan.source?.kind === 'typicalFloss'
              ? t('materials.estimate.floss', { count: plan.source.fabricCount, waste: plan.wastePercent })
              : t('materials.estimate.typical', { label: typicalLabel(ctl, plan, t), perCell: perCellText(t, plan.source!.yardsPerCell, pattern), waste: plan.wastePercent })}
          </p>
          {commandOf(MEASURE_COMMAND) && <button type="button" onClick={() => run(MEASURE_COMMAND)}>{t('materials.measureSwatch')}</button>}
        </>
      )}
      {showSwatch && !plan.typicalAvailable && <p className="ql-caption">{t('materials.noTypical')}</p>}
      {showSwatch && <SwatchForm ctl={ctl} plan={plan} t={t} />}
      {!filet && <WasteField ctl={ctl} plan={plan} t={t} />}
      <ReadOnlyNote ctl={ctl} />
    </section>
  );
}

function UseYarnFrom({ ctl, t }: { ctl: EditorController; t: T }) {
  const library = libraryOf(ctl);
  const pattern = ctl.doc.pattern;
  const lines = useMemo(() => library.lines.filter((l) => l.matchable.length > 0).sort((a, b) => a.fullName.localeCompare(b.fullName)), [library]);
  const [lineId, setLineId] = useState<string | null>(null);
  const [said, setSaid] = useState('');
  if (!workedInYarn(pattern) || lines.length === 0) return null;
  const chosen = lineId ?? defaultLine(pattern, library)?.id ?? lines[0]!.id;
  return (
    <div className="ql-materials__from">
      <label className="ql-materials__field">
        {t('materials.useYarnFrom')}
        <select value={chosen} onChange={(ev) => setLineId(ev.target.value)}>
          {lines.map((l) => <option key={l.id} value={l.id}>{l.fullName}</option>)}
        </select>
      </label>
      <button type="button" disabled={!ctl.canEdit()} onClick={() => matchAllToLine(ctl, chosen, setSaid)}>{t('materials.matchAll')}</button>
      {said && <p role="status">{said}</p>}
      <p className="ql-caption">{t('materials.caption')}</p>
    </div>
  );
}

function YarnRow({ ctl, row, plan, t, currency, locale }: { ctl: EditorController; row: PlanRow; plan: MaterialsPlan; t: T; currency: string | null; locale: string }) {
  const pattern = ctl.doc.pattern;
  const name = rowName(t, row, plan.craft);
  const prices = priceBookOf(ctl);
  const entry = row.entry;
  const code = entry?.yarn?.colorCode;
  const warning = lotWarning(t, row, locale);
  const otherCurrency = row.price && currency && row.price.currency !== currency;
  // The colour's view lies over this one: Back returns here.
  const openSkeinSize = () => ctl.store.set({ colorOpenKey: row.key, colorFocusField: 'yardsPerSkein' });
  return (
    <li className="ql-materials__row">
      <span className="ql-swatch__chip" style={chip(entry?.rgb ?? null)} aria-hidden="true" />
      <span className="ql-materials__letter">{entry ? entry.abbrev : t('materials.unknownLetter')}</span>
      <span className="ql-materials__name">{name}</span>
      {code && <span className="ql-shade__code">{code}</span>}
      <span className="ql-materials__facts">{rowFacts(t, row, pattern)}</span>
      {entry && plan.craft !== 'filet' && row.yards !== null && row.skeins === null && (
        <button type="button" className="ql-materials__link" aria-label={t('materials.addSkeinSizeFor', { name })} onClick={openSkeinSize}>
          {t('materials.addSkeinSize')}
        </button>
      )}
      {entry && (
        <span className="ql-materials__price">
          <MoneyField
            t={t}
            label={t('materials.price.label', { name })}
            value={row.price && !otherCurrency ? row.price.amount : null}
            currency={currency}
            disabled={!currency}
            onSet={(amount) => prices.setPrice(entry, amount === null || !currency ? null : { amount, currency })}
          />
          <span>{t('materials.price.each')}</span>
          {otherCurrency && row.price && (
            <span className="ql-caption">{t('materials.price.otherCurrency', { price: formatMoney(row.price.amount, row.price.currency, locale) })}</span>
          )}
        </span>
      )}
      {warning && <p className="ql-materials__warn" role="note">{warning}</p>}
    </li>
  );
}

function YarnSection({ ctl, plan, t, currency, locale }: { ctl: EditorController; plan: MaterialsPlan; t: T; currency: string | null; locale: string }) {
  const noSkeins = plan.totals.yards !== null && plan.rows.every((r) => r.skeins === null);
  return (
    <section className="ql-materials__section" aria-labelledby="ql-materials-yarn">
      <h3 id="ql-materials-yarn" className="ql-panel__subtitle">{t('materials.yarn')}</h3>
      {plan.totals.skeins > 0 && <p>{t('materials.yarn.total', { count: plan.totals.skeins })}</p>}
      {plan.craft !== 'filet' && <UseYarnFrom ctl={ctl} t={t} />}
      {noSkeins && <p className="ql-caption">{t('materials.skeinSizeHint')}</p>}
      <ul className="ql-materials__rows" aria-label={t('materials.rows')}>
        {plan.rows.map((row) => <YarnRow key={row.key} ctl={ctl} row={row} plan={plan} t={t} currency={currency} locale={locale} />)}
      </ul>
      {plan.bitLeftUsed && <p className="ql-caption">{t('materials.bitLeftNote', { percent: stashSettingsOf(ctl).bitLeftPercent })}</p>}
      <button type="button" onClick={() => ctl.store.set({ myYarnOpen: true })}>{t('materials.manageYarn')}</button>
    </section>
  );
}

function TimeFields({ ctl, t, currency, rate }: { ctl: EditorController; t: T; currency: string | null; rate: Price | null }) {
  const hours = projectHours(ctl.doc.pattern);
  const [open, setOpen] = useState(hours !== null);
  const [text, setText] = useState(hours === null ? '' : String(hours));
  const [invalid, setInvalid] = useState(false);
  useEffect(() => setText(hours === null ? '' : String(hours)), [hours]);
  const canEdit = ctl.canEdit();
  const prices = priceBookOf(ctl);
  const setHours = (next: number | null) => {
    if (next === hours) return;
    ctl.perform(setProjectHours(next, t('materials.time.history')), t('materials.time.history'));
  };
  if (!open) return <button type="button" disabled={!canEdit} onClick={() => setOpen(true)}>{t('materials.time.add')}</button>;
  const commit = () => {
    if (text.trim() === '') {
      setInvalid(false);
      setHours(null);
      return;
    }
    const read = readHours(text);
    setInvalid(read === null);
    if (read !== null) setHours(read);
  };
  const step = (by: number) => setHours(Math.min(100_000, Math.max(0, (hours ?? 0) + by)));
  return (
    <div className="ql-materials__time">
      <label className="ql-materials__field">
        {t('materials.time.hours')}
        <input inputMode="decimal" value={text} disabled={!canEdit} aria-invalid={invalid || undefined}
          onChange={(ev) => setText(ev.target.value)} onBlur={commit} onKeyDown={onEnter(commit)} />
      </label>
      <button type="button" disabled={!canEdit} aria-label={t('materials.time.less')} onClick={() => step(-1)}>{t('materials.time.lessSign')}</button>
      <button type="button" disabled={!canEdit} aria-label={t('materials.time.more')} onClick={() => step(1)}>{t('materials.time.moreSign')}</button>
      {invalid && <span className="ql-materials__error" role="alert">{t('materials.time.invalid')}</span>}
      <span className="ql-materials__rate">
        <span>{t('materials.time.at')}</span>
        <MoneyField t={t} label={t('materials.time.rate')} value={rate && rate.currency === currency ? rate.amount : null} currency={currency}
          disabled={!currency} onSet={(amount) => prices.setRate(amount === null || !currency ? null : { amount, currency })} />
        <span>{t('materials.time.anHour')}</span>
      </span>
      <ReadOnlyNote ctl={ctl} />
    </div>
  );
}

function CurrencyLine({ ctl, t, currency, codes, locale }: { ctl: EditorController; t: T; currency: string | null; codes: readonly string[]; locale: string }) {
  const [choosing, setChoosing] = useState(false);
  const prices = priceBookOf(ctl);
  const label = (code: string) => t('materials.currency.option', { name: currencyName(code, locale), code });
  const options = useMemo(() => codes.map((c) => ({ code: c, label: label(c) })), [codes, locale]); // eslint-disable-line react-hooks/exhaustive-deps
  const chooser = (
    <label className="ql-materials__field">
      {t('materials.currency.chooser')}
      <select
        value={currency ?? ''}
        autoFocus={choosing}
        onChange={(ev) => {
          if (!ev.target.value) return;
          prices.setCurrency(ev.target.value);
          setChoosing(false);
        }}
      >
        {!currency && <option value="">{t('materials.currency.pick')}</option>}
        {options.map((o) => <option key={o.code} value={o.code}>{o.label}</option>)}
      </select>
    </label>
  );
  if (!currency) {
    return (
      <div className="ql-materials__currency">
        <p>{t('materials.currency.none')}</p>
        {chooser}
      </div>
    );
  }
  return (
    <div className="ql-materials__currency">
      <p>
        {t('materials.currency.line', { currency: label(currency) })}{' '}
        {!choosing && <button type="button" onClick={() => setChoosing(true)}>{t('materials.currency.change')}</button>}
      </p>
      {choosing && chooser}
    </div>
  );
}

function CostSection({ ctl, plan, t, currency, rate, codes, locale }: {
  ctl: EditorController; plan: MaterialsPlan; t: T; currency: string | null; rate: Price | null; codes: readonly string[]; locale: string;
}) {
  const cost = plan.cost;
  const money = (minor: number) => (cost ? formatMoney(fromMinor(minor, cost.fractionDigits), cost.currency, locale) : '');
  const anyPrice = plan.rows.some((r) => r.price !== null);
  return (
    <section className="ql-materials__section" aria-labelledby="ql-materials-cost">
      <h3 id="ql-materials-cost" className="ql-panel__subtitle">{t('materials.cost')}</h3>
      {!anyPrice && <p>{t('materials.cost.noPrices')}</p>}
      {anyPrice && cost && (
        <>
          <p>{t('materials.cost.amount', { label: t('materials.cost.yarn'), amount: money(cost.yarnMinor) })}</p>
          <p className="ql-caption">{t('materials.cost.wholeSkeins')}</p>
          {cost.spendMinor !== null && (
            <>
              <p>{t('materials.cost.amount', { label: t('materials.cost.spend'), amount: money(cost.spendMinor) })}</p>
              <p className="ql-caption">{t('materials.cost.rest')}</p>
            </>
          )}
          {cost.noPrice > 0 && <p className="ql-caption">{t('materials.leftOut.noPrice', { count: cost.noPrice })}</p>}
          {cost.otherCurrency > 0 && <p className="ql-caption">{t('materials.leftOut.otherCurrency', { count: cost.otherCurrency })}</p>}
          {cost.noSkeinSize > 0 && <p className="ql-caption">{t('materials.leftOut.noSkeinSize', { count: cost.noSkeinSize })}</p>}
        </>
      )}
      <TimeFields ctl={ctl} t={t} currency={currency} rate={rate} />
      {cost && cost.labourMinor !== null && <p>{t('materials.cost.amount', { label: t('materials.total'), amount: money(cost.totalMinor) })}</p>}
      {cost?.labourOtherCurrency && <p className="ql-caption">{t('materials.rateOther')}</p>}
      <CurrencyLine ctl={ctl} t={t} currency={currency} codes={codes} locale={locale} />
    </section>
  );
}

function BookProblem({ ctl, t }: { ctl: EditorController; t: T }) {
  const prices = priceBookOf(ctl);
  const book = useSyncExternalStore((l) => prices.subscribe(l), () => prices.get());
  if (book.saveFailed) return <p className="ql-materials__warn" role="alert">{t('materials.prices.saveFailed')}</p>;
  if (book.problem) return <p className="ql-materials__warn" role="note">{t(`materials.prices.${book.problem}`)}</p>;
  return null;
}

export function MaterialsPanel(props: MaterialsPanelProps) {
  const { ctl } = props;
  const t: T = (key, vars) => ctl.t(key, vars);
  const { plan, book, currency, codes, locale, choice } = useMaterialsPlan(ctl);
  const hasColors = plan.rows.length > 0 || (plan.craft === 'filet' && orderedPalette(ctl.doc.pattern).length > 0);
  return (
    <section className="ql-materials" aria-labelledby="ql-materials-title">
      <h2 id="ql-materials-title" className="ql-panel__title">{t('materials.title')}</h2>
      <BookProblem ctl={ctl} t={t} />
      {!hasColors && <p>{t('materials.empty')}</p>}
      {hasColors && plan.kind === 'countsOnly' && <CountsOnly ctl={ctl} plan={plan} t={t} />}
      {hasColors && plan.kind === 'yarn' && (
        <>
          <HowMuch {...props} plan={plan} t={t} choice={choice} />
          <YarnSection ctl={ctl} plan={plan} t={t} currency={currency} locale={locale} />
          <CostSection ctl={ctl} plan={plan} t={t} currency={currency} rate={book.rate} codes={codes} locale={locale} />
        </>
      )}
    </section>
  );
}
