// The colour step: every part of the garment with its shade, the right sleeve,
// the jacket's construction choices, the colour picker and the live preview.
import { useMemo, useState } from 'react';
import type { ColourChoice, DraftedGarment } from '../garment';
import { AssembledPreview, showsAssembled } from './AssembledPreview';
import type { Lookup } from '../strings';
import { linesByWeight, searchShades, type StashEntry, type YarnLibrary, type YarnLine, type YarnShade } from '../yarn';
import type { LiveChecks } from './checks';
import { HOUSE_LINE, yarnRecordOf } from './default-colours';
import { GarmentPicture } from './GarmentPicture';
import { ownedShades } from './owned-shades';
import { colourOfSection, fallbackOf, partNameKey, partOfSection, shownParts } from './parts';
import { setColour, setOption, stateEntry, stateTemplate, type PatternMakerState } from './state';
import { audienceName, finishedText, sizeName, unitName } from './words';

export interface ColorsStepProps {
  t: Lookup;
  state: PatternMakerState;
  checks: LiveChecks;
  library: YarnLibrary;
  /** The maker's "My yarn" entries: the picker offers the owned shades when there are any. */
  owned?: readonly StashEntry[];
  yarnSummary: string;
  /** The garment drafted as worn, when the draft succeeds. */
  drafted?: DraftedGarment | null;
  update(next: PatternMakerState): void;
}

const HEX6 = /^[0-9a-fA-F]{6}$/;

function ColourPicker({ t, state, library, owned = [], update }: Omit<ColorsStepProps, 'checks' | 'yarnSummary' | 'drafted'>) {
  const part = shownParts(state).find((p) => p.id === state.part) ?? shownParts(state)[0]!;
  const section = part.sections[Math.min(state.stripe, part.sections.length - 1)]!;
  const template = stateTemplate(state);
  const own = Object.hasOwn(state.colors, section) ? state.colors[section]! : null;
  const current = colourOfSection(state, section);
  const weight = Number(current?.yarn?.weight) || 4;
  const { mine, other } = linesByWeight(weight, library);
  const lines = [...mine, ...other];
  const startLine = lines.find((l) => l.id === current?.yarn?.lineId) ?? lines.find((l) => l.id === HOUSE_LINE) ?? lines[0];
  const [lineId, setLineId] = useState<string | undefined>(startLine?.id);
  const [query, setQuery] = useState('');
  const [anyColour, setAnyColour] = useState(false);
  const mineAll = useMemo(() => ownedShades(owned, library), [owned, library]);
  const [mineOnly, setMineOnly] = useState(false);
  const showMine = mineOnly && mineAll.length > 0;
  const [hex, setHex] = useState((current?.hex ?? '#000000').slice(1));
  const line: YarnLine | undefined = lines.find((l) => l.id === lineId) ?? startLine;
  const shades = useMemo(() => {
    if (!line) return [];
    if (query.trim() !== '') return searchShades(query, [line], 60).map((h) => h.shade);
    return [...line.shades.filter((s) => !s.discontinued), ...line.shades.filter((s) => s.discontinued)];
  }, [line, query]);
  const fallback = fallbackOf(template, section);
  const partName = t(partNameKey(state, part.id));
  const choose = (c: ColourChoice | null) => update(setColour(state, section, c));
  const shadeButton = (l: YarnLine, shade: YarnShade, note: string | null) => {
    const chosen = current?.yarn?.lineId === l.id && current?.yarn?.colorCode === shade.code;
    return (
      <li key={`${l.id}:${shade.code}`}>
        <button type="button" aria-pressed={chosen} onClick={() => choose({ name: shade.name, hex: shade.hex ?? current?.hex ?? '#808080', yarn: yarnRecordOf(l, shade) })}>
          <span className="ql-pm-swatch" style={shade.hex ? { background: shade.hex } : undefined} aria-hidden="true" />
          {shade.name} <span className="ql-pm-muted">{shade.code}</span>
          {!shade.hex && <span className="ql-pm-muted"> {t('pm.colors.noColor')}</span>}
          {note !== null ? <span className="ql-pm-muted"> {note}</span> : shade.discontinued ? <span className="ql-pm-muted"> {t('pm.colors.retired')}</span> : shade.notSolid ? <span className="ql-pm-muted"> {t('pm.colors.approximate')}</span> : null}
          {chosen ? ' ✓' : ''}
        </button>
      </li>
    );
  };

  return (
    <section className="ql-pm-picker" aria-label={t('pm.colors.picker', { part: partName })}>
      <h3>
        {partName} <span className="ql-pm-muted">{current ? (current.yarn ? `${current.yarn.colorCode ?? ''} ${current.name}` : current.name) : ''}</span>
      </h3>
      {part.sections.length > 1 && (
        <fieldset className="ql-pm-radios">
          <legend>{partName}</legend>
          {part.sections.map((s, i) => (
            <label key={s}>
              <input type="radio" name="pm-stripe" checked={i === Math.min(state.stripe, part.sections.length - 1)} onChange={() => update({ ...state, stripe: i })} />
              <span>{s.startsWith('lettering') ? t(s === 'letteringFill' ? 'pm.colors.letterFill' : 'pm.colors.letterOutline') : t('pm.colors.stripe', { n: i + 1 })}</span>
            </label>
          ))}
        </fieldset>
      )}
      {fallback && (
        <button type="button" className="ql-button" disabled={!own} onClick={() => choose(null)}>
          {t('pm.colors.sameAs', { part: t(partNameKey(state, partOfSection(state, fallback))).toLowerCase() })}
        </button>
      )}
      {!anyColour ? (
        <>
          <label>
            {t('pm.colors.yarnLineLabel')}
            <select value={line?.id ?? ''} onChange={(e) => setLineId(e.target.value)}>
              {lines.map((l) => <option key={l.id} value={l.id}>{l.fullName}</option>)}
            </select>
          </label>
          {line && <p className="ql-pm-muted">{t('pm.colors.lineInfo', { weight: line.weight, yards: line.yards ?? '?' })}</p>}
          <label>
            {t('pm.colors.search')}
            <input type="search" value={query} onChange={(e) => setQuery(e.target.value)} />
          </label>
          {mineAll.length > 0 && (
            <div className="ql-pm-radios" role="group" aria-label={t('pm.colors.shades')}>
              <button type="button" className="ql-button" aria-pressed={!showMine} onClick={() => setMineOnly(false)}>{t('pm.colors.allShades')}</button>
              <button type="button" className="ql-button" aria-pressed={showMine} onClick={() => setMineOnly(true)}>{t('pm.colors.yarnIHave', { count: mineAll.length })}</button>
            </div>
          )}
          {(() => {
            const list = showMine
              ? ownedShades(owned, library, query).map(({ line: l, shade, count }) => ({ line: l, shade, note: count === 'bitLeft' ? t('pm.colors.bitLeft') : t('pm.colors.ownedCount', { count }) }))
              : line ? shades.slice(0, 60).map((shade) => ({ line, shade, note: null as string | null })) : [];
            if (list.length === 0 && query.trim() !== '') return <p>{t('pm.colors.noMatch')}</p>;
            return (
              <ul className="ql-pm-shades" aria-label={t('pm.colors.shades')}>
                {list.map(({ line: l, shade, note }) => shadeButton(l, shade, note))}
              </ul>
            );
          })()}
          <p className="ql-pm-muted">
            {t('pm.colors.approx')}{' '}
            <button type="button" className="ql-button" onClick={() => setAnyColour(true)}>{t('pm.colors.pickAny')}</button>
          </p>
        </>
      ) : (
        <>
          <label>
            {t('pm.colors.hex')}
            <input value={hex} maxLength={7} aria-describedby="pm-hex-help" onChange={(e) => {
              const v = e.target.value.replace(/^#/, '');
              setHex(v);
              if (HEX6.test(v)) choose({ name: t('pm.colors.myColor'), hex: `#${v.toLowerCase()}` });
            }} />
          </label>
          <p id="pm-hex-help" className="ql-pm-muted">{t('pm.colors.hexHelp')}</p>
          <button type="button" className="ql-button" onClick={() => setAnyColour(false)}>{t('pm.colors.backToShades')}</button>
        </>
      )}
    </section>
  );
}

export function ColorsStep({ t, state, checks, library, owned, yarnSummary, drafted, update }: ColorsStepProps) {
  const entry = stateEntry(state);
  const template = stateTemplate(state);
  const parts = shownParts(state);
  /** A typed construction value; empty means the size's own draft. */
  const typedField = (key: string, label: string, placeholder?: string, inputMode: 'decimal' | 'numeric' = 'decimal') => (
    <label key={key}>
      {label}
      <input inputMode={inputMode} value={state.typed[key] ?? ''} {...(placeholder ? { placeholder } : {})}
        onChange={(e) => update({ ...state, typed: Object.assign(Object.create(null) as Record<string, string>, state.typed, { [key]: e.target.value }) })} />
    </label>
  );
  const noun = t(`pm.garment.${entry.key}.noun`);
  const u = unitName(t, state.unit);
  const hasSleeves = parts.some((p) => p.id === 'sleeves');
  const colourOf = (section: string) => colourOfSection(state, section)?.hex ?? colourOfSection(state, 'body')?.hex ?? '#808080';
  const chosenPart = parts.find((p) => p.id === state.part) ?? parts[0]!;
  const pictureColours = useMemo(() => ({ colourOf, highlighted: chosenPart.sections }), [state.colors, chosenPart]); // eslint-disable-line react-hooks/exhaustive-deps
  const first = entry.finRows[0];
  const around = first && checks.finished?.[first.field] !== undefined ? finishedText(checks.finished[first.field]!, state.unit) : null;
  const picture = checks.pictures[state.view] ?? checks.pictures.front;

  const lineOf = (section: string): string => {
    const own = Object.hasOwn(state.colors, section) ? state.colors[section]! : null;
    const fallback = fallbackOf(template, section);
    if (!own && fallback) return t('pm.colors.sameAs', { part: t(partNameKey(state, partOfSection(state, fallback))).toLowerCase() });
    const c = colourOfSection(state, section);
    if (!c) return '';
    return c.yarn ? t('pm.colors.yarnLine', { brand: c.yarn.brand ?? '', line: c.yarn.line ?? '', code: c.yarn.colorCode ?? '', name: c.name }) : t('pm.colors.yourChoice', { name: c.name });
  };

  return (
    <div className="ql-pm-colors">
      <section aria-label={t('pm.colors.each')}>
        <h3>{t('pm.colors.each')} <span className="ql-pm-muted">{t('pm.colors.tap')}</span></h3>
        {hasSleeves && (
          <label className="ql-pm-check">
            <input type="checkbox" checked={state.separateRightSleeve}
              onChange={(e) => update({ ...state, separateRightSleeve: e.target.checked, part: 'sleeves', stripe: 0 })} />
            {t('pm.colors.rightSleeve')}
            <span className="ql-pm-muted"> {t(state.separateRightSleeve ? 'pm.colors.rightSleeveOn' : 'pm.colors.rightSleeveOff')}</span>
          </label>
        )}
        {entry.cardId === 'varsity' && (
          <fieldset className="ql-pm-construction">
            <legend>{t('pm.construction.title')}</legend>
            {(['sleeveBackFaces', 'separateCollarLining', 'backNeckBand', ...(entry.audience === 'childrens' ? ['smallPockets'] : [])] as const).map((id) => (
              <label key={id} className="ql-pm-check">
                <input type="checkbox" checked={state.options[id] === true} onChange={(e) => update(setOption(state, id, e.target.checked))} />
                {t(`pm.construction.${id}`)}
              </label>
            ))}
            {state.options.backNeckBand === true && typedField('backNeckBandHeight', t('pm.construction.backNeckBandHeight', { unit: u }))}
            {entry.audience === 'childrens' && (
              <>
                {typedField('childClosureCount', t('pm.construction.closureCount'), t('pm.construction.sizeDraft'), 'numeric')}
                {typedField('childSnapDiameter', t('pm.construction.snapDiameter', { unit: u }), t('pm.construction.sizeDraft'))}
                {typedField('childSnapSpacing', t('pm.construction.snapSpacing', { unit: u }), t('pm.construction.sizeDraft'))}
                <p className="ql-pm-muted">{t('pm.construction.closureNote')}</p>
              </>
            )}
            <p className="ql-pm-muted">{t('pm.construction.note')}</p>
          </fieldset>
        )}
        <ul className="ql-pm-parts">
          {parts.map((p) => (
            <li key={p.id}>
              <button type="button" aria-pressed={p.id === chosenPart.id} onClick={() => update({ ...state, part: p.id, stripe: 0 })}>
                {p.sections.map((s) => <span key={s} className="ql-pm-swatch" style={{ background: colourOf(s) }} aria-hidden="true" />)}
                <span className="ql-pm-part__name">{t(partNameKey(state, p.id))}</span>
                <span className="ql-pm-muted">
                  {p.sections.length === 1
                    ? lineOf(p.sections[0]!)
                    : p.sections.map((s, i) => t('pm.colors.stripeLine', { n: i + 1, name: colourOfSection(state, s)?.name ?? '' })).join('  ')}
                </span>
              </button>
            </li>
          ))}
        </ul>
        <h4>{t('pm.colors.yarnSoFar')}</h4>
        <p className="ql-pm-muted">{yarnSummary}</p>
      </section>
      <section aria-label={t('pm.colors.your', { noun })}>
        <h3>{t('pm.colors.your', { noun })}</h3>
        {around !== null && (
          <p className="ql-pm-muted">
            {t(entry.wide ? 'pm.colors.summaryWide' : 'pm.colors.summary', {
              audience: audienceName(t, entry.audience), size: sizeName(t, entry, state.size), around, unit: u,
              place: entry.placeField === 'head' ? 'head' : t(`pm.field.${entry.placeField}`).toLowerCase(),
            })}
          </p>
        )}
        {entry.views.includes('back') && (
          <fieldset className="ql-pm-radios">
            <legend>{t('pm.colors.view')}</legend>
            {(['front', 'back'] as const).map((v) => (
              <label key={v}>
                <input type="radio" name="pm-view" checked={state.view === v} onChange={() => update({ ...state, view: v })} />
                <span>{t(`pm.colors.${v}`)}</span>
              </label>
            ))}
          </fieldset>
        )}
        {entry.options.some((o) => o.id === 'hoodUp') && (
          <label className="ql-pm-check">
            <input type="checkbox" role="switch" checked={state.options.hoodUp === true} onChange={(e) => update(setOption(state, 'hoodUp', e.target.checked))} />
            {t('pm.colors.hoodPreview')}
          </label>
        )}
        {showsAssembled(state.engineId) && drafted ? (
          <AssembledPreview
            engineId={state.engineId}
            request={checks.request}
            drafted={drafted}
            view={entry.views.includes('back') ? state.view : 'front'}
            label={t('pm.colors.previewLabel', { noun, size: sizeName(t, entry, state.size) })}
          />
        ) : picture && (
          <GarmentPicture
            engineId={state.engineId}
            picture={picture}
            colours={pictureColours}
            width={320}
            label={t('pm.colors.previewLabel', { noun, size: sizeName(t, entry, state.size) })}
            scale={{ unit: state.unit, label: (value) => t('pm.colors.scaleLabel', { value, unit: u }) }}
          />
        )}
        <p>{t(partNameKey(state, chosenPart.id))}</p>
        <p className="ql-pm-muted">{t('pm.colors.scale')}</p>
      </section>
      <ColourPicker key={`${chosenPart.id}:${state.stripe}`} t={t} state={{ ...state, part: chosenPart.id }} library={library} {...(owned ? { owned } : {})} update={update} />
    </div>
  );
}
