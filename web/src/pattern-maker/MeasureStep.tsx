// The measurement step: who it is for, style and size, the numbered body
// measurements with their checks, fit, lengths, options, cup, stitches, the
// measuring figure and the finished sizes.
import type { ReactNode } from 'react';
import { SectionTabs, useWideWindow } from './SectionTabs';
import type { GarmentIssue } from '../garment';
import type { Lookup } from '../strings';
import { availableTemplate, cardDef, engineFor } from './cards';
import type { LiveChecks } from './checks';
import { shownErrors } from './checks';
import type { Audience } from './entries';
import { GarmentPicture } from './GarmentPicture';
import { markElements } from '../garment/illustration/measure-marks';
import { figureMarks } from './figure-marks';
import { convertedText, type LengthUnit } from './parse';
import { optionValue } from './request';
import {
  adjust, isKept, keepWarning, setOption, setTyped, setUnit, stateEntry, stateTemplate, type Change, type PatternMakerState,
} from './state';
import { audienceName, easeOf, fieldName, finishedText, fitName, lengthText, sizeName, unitName } from './words';

export interface MeasureStepProps {
  t: Lookup;
  state: PatternMakerState;
  checks: LiveChecks;
  update(next: PatternMakerState): void;
  change(kind: 'audience' | 'style' | 'size', value: string): void;
}

function Radios({ legend, name, options, value, onChange }: {
  legend: string;
  name: string;
  options: { value: string; label: ReactNode; disabled?: boolean }[];
  value: string;
  onChange(v: string): void;
}) {
  return (
    <fieldset className="ql-pm-radios">
      <legend>{legend}</legend>
      {options.map((o) => (
        <label key={o.value} className={o.disabled ? 'ql-pm-disabled' : undefined}>
          <input type="radio" name={name} value={o.value} checked={o.value === value} disabled={o.disabled} onChange={() => onChange(o.value)} />
          <span>{o.label}</span>
        </label>
      ))}
    </fieldset>
  );
}

const shownDefault = (value: number | undefined, field: string, unit: LengthUnit) =>
  value === undefined ? '' : field === 'age' ? String(value) : lengthText(value, unit);

export function MeasureStep({ t, state, checks, update, change }: MeasureStepProps) {
  const wide = useWideWindow();
  const entry = stateEntry(state);
  const template = stateTemplate(state);
  const card = cardDef(entry.cardId)!;
  const unit = state.unit;
  const u = unitName(t, unit);
  const defaults = template.prefill(state.size);
  const noun = t(`pm.garment.${entry.key}.noun`);
  const errors = shownErrors(state, checks.errors);
  const unkept = checks.warnings.filter((w) => !isKept(state, w));
  const warning = errors.length === 0 ? unkept.find((w) => !w.fields.includes('gauge')) : undefined;
  const marked = new Set([...state.flagged, ...errors.flatMap((e) => e.fields)]);
  const warned = new Set(unkept.flatMap((w) => w.fields));

  const rangeOf = (audience: Audience) => {
    const e = engineFor(card.id, audience, entry.style);
    if (!e) return null;
    const sizes = availableTemplate(e.engineId)!.sizes;
    return t('pm.measure.fromTo', { from: sizeName(t, e, sizes[0]!), to: sizeName(t, e, sizes.at(-1)!) });
  };

  const numbers = entry.numbers.filter((n) => n.group !== 'bust');
  const bustNumbers = entry.numbers.filter((n) => n.group === 'bust');
  const placeDefault = defaults[entry.placeField];
  const place = entry.placeField === 'head' ? 'head' : fieldName(t, entry.placeField).toLowerCase();
  const sizeLabel = sizeName(t, entry, state.size);
  const sizeNote = placeDefault === undefined ? null : t(numbers.length > 7 ? 'pm.measure.sizeNoteShort' : 'pm.measure.sizeNote', {
    size: sizeLabel, chest: lengthText(placeDefault, unit), unit: u, place,
  });

  const row = (n: (typeof entry.numbers)[number]) => {
    const typed = Object.hasOwn(state.typed, n.field) ? state.typed[n.field]! : null;
    const id = `pm-field-${n.field}`;
    const invalid = marked.has(n.field);
    return (
      <div key={n.field} className={`ql-pm-number${invalid ? ' ql-pm-number--invalid' : warned.has(n.field) ? ' ql-pm-number--warn' : ''}`}>
        <span className="ql-pm-number__n" aria-hidden="true">{n.n}</span>
        <label htmlFor={id}>
          {fieldName(t, n.field)}
          <span className="ql-pm-muted">
            {' '}{t(`pm.shapes.${n.shapes}`)}
            {n.estimated && typed === null ? ` · ${t('pm.measure.estimatedNumber')}` : ''}
          </span>
        </label>
        <input
          id={id}
          inputMode="decimal"
          aria-invalid={invalid || undefined}
          value={typed ?? shownDefault(defaults[n.field], n.field, unit)}
          onFocus={() => update({ ...state, selected: n.n })}
          onChange={(e) => update(setTyped(state, n.field, e.target.value))}
        />
        <span>{n.field === 'age' ? t('pm.measure.years') : u}</span>
      </div>
    );
  };

  const issue = (e: GarmentIssue) => (
    <p key={`${e.code}:${e.fields.join(',')}`} className="ql-pm-issue ql-pm-issue--error" role="alert">
      {e.message}
    </p>
  );

  const warningBlock = warning && (
    <div className="ql-pm-issue ql-pm-issue--warn" role="status">
      <p>
        {warning.message}
        {unkept.length > 1 ? ` ${t('pm.measure.moreChecks', { count: unkept.length - 1 })}` : ''}
      </p>
      {warning.suggested !== undefined && warning.fields[0] && (
        <button type="button" className="ql-button" onClick={() => update(setTyped(state, warning.fields[0]!, convertedText(warning.suggested!, unit)))}>
          {t('pm.measure.use', { value: lengthText(warning.suggested, unit), unit: u })}
        </button>
      )}
      <button type="button" className="ql-button" onClick={() => update(keepWarning(state, warning))}>
        {warning.suggested !== undefined && warning.fields[0]
          ? t('pm.measure.keep', { value: state.typed[warning.fields[0]] ?? shownDefault(defaults[warning.fields[0]], warning.fields[0], unit), unit: u })
          : t('pm.measure.keepIt')}
      </button>
    </div>
  );

  const fits = ['snug', 'classic', 'roomy', 'open']
    .map((id) => template.fits.find((f) => f.id === id))
    .filter((f): f is NonNullable<typeof f> => !!f);
  const first = entry.finRows[0];
  const around = first && checks.finished && Object.hasOwn(checks.finished, first.field) ? finishedText(checks.finished[first.field]!, unit) : null;
  const gauge = template.defaultGauge;
  const span = t('pm.stitches.span', { length: unit === 'cm' ? '10.16' : '4', unit: u });
  const lines = t(`pm.stitches.${entry.lines}`);

  const issuesBlock = (
    <div aria-live="polite">
      {errors.map(issue)}
      {warningBlock}
    </div>
  );
  const bodySection = (
      <section aria-label={t('pm.measure.body')}>
        <Radios legend={t('pm.measure.units')} name="pm-unit" value={unit} onChange={(v) => update(setUnit(state, v as LengthUnit))}
          options={(['in', 'cm'] as const).map((x) => ({ value: x, label: unitName(t, x) }))} />
        <Radios legend={t('pm.measure.sizedFor')} name="pm-audience" value={entry.audience} onChange={(v) => change('audience', v)}
          options={card.audiences.map((a) => {
            const range = rangeOf(a);
            return { value: a, disabled: !range, label: <>{audienceName(t, a)} <span className="ql-pm-muted">{range ?? t('pm.garment.soon')}</span></> };
          })} />
        {card.styles.length > 1 && (
          <Radios legend={t('pm.measure.style')} name="pm-style" value={entry.style ?? ''} onChange={(v) => change('style', v)}
            options={card.styles.map((s) => {
              const available = engineFor(card.id, entry.audience, s)?.style === s;
              return { value: s, disabled: !available, label: <>{t(`pm.style.${s}.name`)} <span className="ql-pm-muted">{available ? t(`pm.style.${s}.sub`) : t('pm.garment.soon')}</span></> };
            }).concat(card.id === 'cardigan' ? [{
              // The women's hooded cardigan is announced beside the styles, not offered yet.
              value: 'soon:womens-hood', disabled: true,
              label: <>{`${audienceName(t, 'womens')} · ${t('pm.style.hood.name')}`} <span className="ql-pm-muted">{t('pm.garment.soon')}</span></>,
            }] : [])} />
        )}
        <Radios legend={t('pm.measure.startSize')} name="pm-size" value={state.size} onChange={(v) => change('size', v)}
          options={[
            ...(entry.soonSizes ?? []).map((s) => ({ value: `soon:${s}`, disabled: true, label: <>{sizeName(t, entry, s)} <span className="ql-pm-muted">{t('pm.garment.soon')}</span></> })),
            ...template.sizes.map((s) => ({ value: s, label: sizeName(t, entry, s) })),
          ]} />
        {sizeNote && <p className="ql-pm-muted">{sizeNote}</p>}
        {template.estimatedSizes.includes(state.size) && <p className="ql-pm-muted">{t('pm.measure.estimatedSize')}</p>}
        <div className="ql-pm-numbers">{numbers.map(row)}</div>
        <p className="ql-pm-muted">{t('pm.measure.hint')}</p>
        {wide && issuesBlock}
      </section>
  );
  const cupSection = entry.cups && state.cup !== undefined ? (
        <section aria-label={t('pm.cup.title')}>
          <Radios legend={t('pm.cup.title')} name="pm-cup" value={state.cup} onChange={(v) => update({ ...state, cup: v })}
            options={entry.cups.map((c, i) => ({ value: c, label: <>{t('pm.cup.choice', { cup: c })} <span className="ql-pm-muted">{t('pm.cup.diff', { value: unit === 'cm' ? lengthText(i + 1, 'cm') : i + 1, unit: u })}</span></> }))} />
          <p className="ql-pm-muted">{t('pm.cup.help')}</p>
          <p>{t(state.cup > 'B' ? 'pm.cup.extra' : 'pm.cup.basic')}</p>
          <div className="ql-pm-numbers">{bustNumbers.map(row)}</div>
        </section>
  ) : null;
  const fitSection = (
      <section aria-label={t('pm.fit.title')}>
        <Radios legend={t('pm.fit.title')} name="pm-fit" value={state.fit} onChange={(v) => update({ ...state, fit: v })}
          options={fits.map((f) => {
            const ease = easeOf(template, f.id, state.size);
            return {
              value: f.id, disabled: !f.available,
              label: <>{fitName(t, entry, f.id)} <span className="ql-pm-muted">{f.available
                ? t(`pm.garment.${entry.key}.fitEase`, { ease: lengthText(Math.abs(ease), unit), unit: u, percent: Math.round(Math.abs(ease) * 100) })
                : t('pm.garment.soon')}</span></>,
            };
          })} />
        {around !== null && (
          <p className="ql-pm-muted">
            {t(`pm.garment.${entry.key}.fitNote`, { around: `${around} ${u}`, ease: `${lengthText(Math.abs(easeOf(template, state.fit, state.size)), unit)} ${u}`, percent: Math.round(Math.abs(easeOf(template, state.fit, state.size)) * 100) })}
          </p>
        )}
        {checks.finished && entry.adjusts.map((a) => {
          const what = t(`pm.length.${a.label}`);
          const value = checks.finished![a.field];
          const key = a.kind === 'body' ? 'lengthAdjust' : 'sleeveAdjust';
          return (
            <div key={a.kind} className="ql-pm-adjust" role="group" aria-label={what}>
              <span>{what}</span>
              <span className="ql-pm-muted">{t(`pm.garment.${entry.key}.${a.kind}Help`, { total: checks.finished!.centreBackNeckToCuff !== undefined ? `${lengthText(checks.finished!.centreBackNeckToCuff, unit)} ${u}` : '' })}</span>
              <button type="button" className="ql-button" aria-label={t('pm.length.shorter', { what: what.toLowerCase() })} disabled={state[key] <= -6} onClick={() => update(adjust(state, a.kind, -1))}>−</button>
              <output>{value !== undefined ? `${finishedText(value, unit)} ${u}` : ''}</output>
              <button type="button" className="ql-button" aria-label={t('pm.length.longer', { what: what.toLowerCase() })} disabled={state[key] >= 6} onClick={() => update(adjust(state, a.kind, 1))}>+</button>
            </div>
          );
        })}
        {entry.options.map((o) => {
          const value = optionValue(o, state.options);
          if (o.kind === 'toggle') {
            return (
              <Radios key={o.id} legend={t(`pm.opt.${o.id}.title`)} name={`pm-opt-${o.id}`} value={value ? 'on' : 'off'} onChange={(v) => update(setOption(state, o.id, v === 'on'))}
                options={['on', 'off'].map((v) => ({ value: v, label: t(`pm.opt.${o.id}.${v}`) }))} />
            );
          }
          if (o.kind === 'choice') {
            return (
              <Radios key={o.id} legend={t(`pm.opt.${o.id}.title`)} name={`pm-opt-${o.id}`} value={String(value)} onChange={(v) => update(setOption(state, o.id, v))}
                options={o.choices.map((v) => ({ value: v, label: t(`pm.opt.${o.id}.${v}`) }))} />
            );
          }
          return (
            <label key={o.id} className="ql-pm-text">
              {t(`pm.opt.${o.id}.title`)}
              <span className="ql-pm-muted">{t(`pm.opt.${o.id}.help`)}</span>
              <input maxLength={o.max} value={String(value)} onChange={(e) => update(setOption(state, o.id, e.target.value.toUpperCase().slice(0, o.max)))} />
            </label>
          );
        })}
      </section>
  );
  const stitchesSection = (
      <section aria-label={t('pm.stitches.title')}>
        <h3>{t('pm.stitches.title')}</h3>
        {state.gaugeMode === 'house' && <p className="ql-pm-muted">{t('pm.stitches.skip')}</p>}
        <Radios legend={t('pm.stitches.stitch')} name="pm-stitch" value={state.stitch} onChange={(v) => update({ ...state, stitch: v })}
          options={template.stitches.map((s) => ({ value: s.id, disabled: !s.available, label: s.available ? t(`pm.stitches.${s.id}`) : <>{t(`pm.stitches.${s.id}`)} <span className="ql-pm-muted">{t('pm.garment.soon')}</span></> }))} />
        <Radios legend={t('pm.stitches.gauge')} name="pm-gauge" value={state.gaugeMode} onChange={(v) => update({ ...state, gaugeMode: v as 'house' | 'swatch' })}
          options={[
            { value: 'house', label: <>{t('pm.stitches.house')} <span className="ql-pm-muted">{t('pm.stitches.houseGauge', { stitches: gauge.stitchesPer4in, rows: gauge.rowsPer4in, span })}</span></> },
            { value: 'swatch', label: t('pm.stitches.swatch') },
          ]} />
        {state.gaugeMode === 'swatch' && (
          <div className="ql-pm-swatch">
            <label>
              {t('pm.stitches.stitchesIn', { span })}
              <input inputMode="decimal" placeholder={String(gauge.stitchesPer4in)} value={state.swatch.stitches}
                onChange={(e) => update({ ...state, swatch: { ...state.swatch, stitches: e.target.value }, swatchEdited: true })} />
            </label>
            <label>
              {t('pm.stitches.linesIn', { lines, span })}
              <input inputMode="decimal" placeholder={String(gauge.rowsPer4in)} value={state.swatch.rows}
                onChange={(e) => update({ ...state, swatch: { ...state.swatch, rows: e.target.value }, swatchEdited: true })} />
            </label>
            <p className="ql-pm-muted">{t('pm.footer.swatchNote')}</p>
          </div>
        )}
        {state.gaugeMode === 'house' && !entry.noLabelWarn && first && checks.finished?.[first.field] !== undefined && (
          <p className="ql-pm-muted">
            <strong>{t('pm.stitches.swatchFirst')}</strong>{' '}
            {t(entry.wide ? 'pm.stitches.swatchWarnWide' : 'pm.stitches.swatchWarn', {
              label: '12 × 15', noun, unit: u, instead: finishedText(checks.finished[first.field]!, unit),
              around: finishedText((checks.finished[first.field]! * gauge.stitchesPer4in) / 12, unit),
            })}
          </p>
        )}
      </section>
  );
  const whereSection = (
      <section aria-label={t('pm.where.title')}>
        <h3>{t('pm.where.title')}</h3>
        <p className="ql-pm-muted">
          {t('pm.where.body')}
          {state.selected !== null ? t('pm.where.selected', { n: state.selected }) : ''}
        </p>
        {checks.pictures.front && (
          <GarmentPicture
            engineId={state.engineId}
            picture={checks.pictures.front}
            colours={PLAIN}
            width={240}
            label={t('pm.where.figure', { noun, count: entry.numbers.length })}
            overlay={(layers, width) => markElements(figureMarks(entry, layers), state.selected, width)}
          />
        )}
        <p className="ql-pm-muted">{t('pm.where.letters', { noun })}</p>
      </section>
  );
  const finishedSection = (
      <section aria-label={t('pm.finish.title', { noun })}>
        <h3>{t('pm.finish.title', { noun })}</h3>
        {checks.finished ? (
          <ul className="ql-pm-finished">
            {entry.finRows.filter((r) => checks.finished![r.field] !== undefined).map((r) => {
              const v = checks.finished![r.field]!;
              const sub = r.sub ? (r.sub.field ? checks.finished![r.sub.field] : v - (r.sub.less ?? 0)) : undefined;
              return (
                <li key={r.label}>
                  <strong>{t('pm.finish.value', { value: finishedText(v, unit), unit: u })}</strong> {t(`pm.finish.${r.label}`)}
                  {sub !== undefined && r.sub && <span className="ql-pm-muted"> {t(`pm.finish.${r.sub.label}`, { value: finishedText(sub, unit), unit: u })}</span>}
                </li>
              );
            })}
          </ul>
        ) : (
          <p className="ql-pm-muted">{t(state.gaugeMode === 'swatch' && checks.errors.some((e) => e.fields.includes('gauge')) ? 'pm.finish.noneSwatch' : 'pm.finish.none')}</p>
        )}
      </section>
  );

  if (wide) {
    return (
      <div className="ql-pm-measure">
        {bodySection}
        {cupSection}
        {fitSection}
        {stitchesSection}
        {whereSection}
        {finishedSection}
      </div>
    );
  }
  // Smaller windows: the body, then the other sections as tabs, with the issues (or the finished sizes) beside them.
  const tabs = [
    { id: 'fit', label: t('pm.fit.title'), panel: fitSection },
    ...(cupSection ? [{ id: 'cup', label: t('pm.cup.title'), panel: cupSection }] : []),
    { id: 'stitches', label: t(cupSection ? 'pm.stitches.short' : 'pm.stitches.title'), panel: stitchesSection },
    { id: 'where', label: t('pm.where.title'), panel: whereSection },
  ];
  return (
    <div className="ql-pm-measure ql-pm-measure--tabs">
      {bodySection}
      <SectionTabs label={t('pm.measure.more', { noun })} name="pm-measure" tabs={tabs} />
      <aside className="ql-pm-aside">{errors.length > 0 || warningBlock ? issuesBlock : finishedSection}</aside>
    </div>
  );
}

const PLAIN = { colourOf: () => '#ffffff', plain: { ribbed: 'var(--color-control-fill)', other: 'var(--color-panel-raised)' } };

export type { Change };
