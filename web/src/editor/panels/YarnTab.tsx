/**
 * The colour panel's Yarn tab: the linked shade's card (or "Not matched to a
 * yarn."), the way into the shade picker, the typed yarn fields, and matching
 * every colour to one line. Crafts not worked in yarn, or a library with
 * nothing to match, get the typed fields alone.
 */
import { useState, useSyncExternalStore } from 'react';
import { paletteEntry, type PaletteEntry } from '../../core';
import { yarnSourceLine, type StashEntry, type YarnLine } from '../../yarn';
import type { EditorController } from '../canvas/controller';
import './yarn-layers.css';
import {
  defaultLine, libraryOf, linkedShade, METERS_PER_YARD, setYarnField, makeOwnColor, matchAllToLine, workedInYarn, type YarnNumberField, type YarnTextField,
  interfaceLocale, stashOf, ownedEntryOf, chartEntriesToAdd,
} from '../yarn-ops';

const TEXT_FIELDS: readonly { field: YarnTextField; labelKey: string; max: number; list?: boolean }[] = [
  { field: 'brand', labelKey: 'colorPanel.yarn.brand', max: 80, list: true },
  { field: 'line', labelKey: 'colorPanel.yarn.line', max: 80, list: true },
  { field: 'colorName', labelKey: 'colorPanel.yarn.colorName', max: 60 },
  { field: 'colorCode', labelKey: 'colorPanel.yarn.colorCode', max: 24 },
];

/** Values the palette's yarn records and substitutes already hold, for the brand and line suggestions. */
function usedBefore(palette: readonly PaletteEntry[], field: 'brand' | 'line'): string[] {
  const seen = new Set<string>();
  for (const e of palette) for (const y of [e.yarn, ...(e.substitutes ?? [])]) {
    const v = y?.[field];
    if (typeof v === 'string' && v.trim()) seen.add(v.trim());
  }
  return [...seen].sort((a, b) => a.localeCompare(b));
}

export function YarnTab({ ctl, colorKey }: { ctl: EditorController; colorKey: number }) {
  // Opened to add the skein size, the typed details show at once.
  const [typing, setTyping] = useState(() => ctl.store.get().colorFocusField !== null);
  const [choosingLine, setChoosingLine] = useState(false);
  const stash = stashOf(ctl);
  const owned = useSyncExternalStore((l) => stash.subscribe(l), () => stash.get());
  const pattern = ctl.doc.pattern;
  const entry = paletteEntry(pattern, colorKey);
  if (!entry) return null;
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const library = libraryOf(ctl);
  const matchable = library.lines.filter((l) => l.matchable.length > 0);
  const withLibrary = workedInYarn(pattern) && matchable.length > 0;
  const linked = linkedShade(library, entry.yarn);
  const metric = pattern.units === 'metric';
  const yarn = entry.yarn ?? {};
  const canEdit = ctl.canEdit();
  const openPicker = () => ctl.store.set({ shadePickFor: colorKey, shadePickTarget: null, shadePickSkein: null });

  const commit = (field: YarnTextField | YarnNumberField, value: string) => setYarnField(ctl, colorKey, field, value);
  const onEnter = (field: YarnTextField | YarnNumberField) => (ev: React.KeyboardEvent<HTMLInputElement>) => {
    if (ev.key === 'Enter') commit(field, ev.currentTarget.value);
  };
  const yardsShown = typeof yarn.yardsPerSkein === 'number'
    ? String(metric ? Math.round(yarn.yardsPerSkein * METERS_PER_YARD) : yarn.yardsPerSkein) : '';
  const weight = typeof yarn.weight === 'number' ? yarn.weight : null;
  // Opened to add the skein size: the focus goes to that field once.
  const focusYards = (input: HTMLInputElement | null) => {
    if (!input || ctl.store.get().colorFocusField !== 'yardsPerSkein') return;
    ctl.store.set({ colorFocusField: null });
    input.focus();
  };

  const fields = (
    <div className="ql-yarn__fields">
      {TEXT_FIELDS.map(({ field, labelKey, max, list }) => (
        <label key={field}>
          {t(labelKey)}
          <input
            key={`${field}${String(yarn[field] ?? '')}`}
            defaultValue={typeof yarn[field] === 'string' ? (yarn[field] as string) : ''}
            maxLength={max}
            disabled={!canEdit}
            list={list ? `ql-yarn-${field}` : undefined}
            onBlur={(ev) => commit(field, ev.target.value)}
            onKeyDown={onEnter(field)}
          />
          {list && (
            <datalist id={`ql-yarn-${field}`} aria-label={t('yarn.usedBefore')}>
              {usedBefore(pattern.palette, field as 'brand' | 'line').map((v) => <option key={v} value={v} />)}
            </datalist>
          )}
        </label>
      ))}
      <label>
        {t('colorPanel.yarn.weight')}
        <select value={weight === null ? '' : String(weight)} disabled={!canEdit} onChange={(ev) => commit('weight', ev.target.value)}>
          <option value="">{t('colorPanel.yarn.weightNone')}</option>
          {[0, 1, 2, 3, 4, 5, 6, 7].map((w) => <option key={w} value={w}>{t(`colorPanel.yarn.weight${w}`)}</option>)}
        </select>
      </label>
      <label>
        {t(metric ? 'colorPanel.yarn.meters' : 'colorPanel.yarn.yards')}
        <input key={`y${yardsShown}`} inputMode="decimal" defaultValue={yardsShown} disabled={!canEdit}
          ref={focusYards} onBlur={(ev) => commit('yardsPerSkein', ev.target.value)} onKeyDown={onEnter('yardsPerSkein')} />
      </label>
      <label>
        {t('colorPanel.yarn.grams')}
        <input key={`g${String(yarn.gramsPerSkein ?? '')}`} inputMode="decimal" defaultValue={typeof yarn.gramsPerSkein === 'number' ? String(yarn.gramsPerSkein) : ''}
          disabled={!canEdit} onBlur={(ev) => commit('gramsPerSkein', ev.target.value)} onKeyDown={onEnter('gramsPerSkein')} />
      </label>
      {yarn.lineId && <button type="button" disabled={!canEdit} onClick={() => makeOwnColor(ctl, colorKey)}>{t('yarn.ownColor')}</button>}
    </div>
  );

  if (!withLibrary) {
    return (
      <div role="tabpanel" className="ql-colorpanel__body">
        <p className="ql-caption">{t('colorPanel.yarn.approximate')}</p>
        {fields}
      </div>
    );
  }

  const facts = linked
    ? [
        t(`colorPanel.yarn.weight${linked.line.weight}`),
        linked.line.yards ? (metric ? t('yarn.meters', { n: Math.round(linked.line.yards * METERS_PER_YARD) }) : t('yarn.yards', { n: Math.round(linked.line.yards) })) : '',
        linked.line.grams ? t('yarn.grams', { n: Math.round(linked.line.grams) }) : '',
      ].filter(Boolean).join(' · ')
    : '';
  const source = sourceLine(ctl, linked?.line ?? defaultLine(pattern, library));

  return (
    <div role="tabpanel" className="ql-colorpanel__body">
      {linked ? (
        <div className="ql-yarn__card" role="group" aria-label={t('yarn.card')}>
          <span className="ql-swatch__chip" style={linked.shade.rgb ? { background: `rgb(${linked.shade.rgb.r}, ${linked.shade.rgb.g}, ${linked.shade.rgb.b})` } : undefined} aria-hidden="true" />
          <strong>{linked.shade.name}</strong>
          <span>{linked.shade.codeKind === 'item' ? t('yarn.itemCode', { code: linked.shade.code }) : linked.shade.code}</span>
          <span>{linked.line.fullName}</span>
          {facts && <span className="ql-caption">{facts}</span>}
          {entry.name !== linked.shade.name && <span className="ql-caption">{t('yarn.yourName', { name: entry.name })}</span>}
          {linked.shade.discontinued && (
            <p className="ql-caption">
              {t('yarn.discontinued', { brand: linked.line.brand })}{' '}
              <button type="button" disabled={!canEdit} onClick={openPicker}>{t('yarn.findClose')}</button>
            </p>
          )}
        </div>
      ) : (
        <p className="ql-caption">{t('yarn.notMatched')}</p>
      )}
      <StashLine ctl={ctl} colorKey={colorKey} owned={ownedEntryOf(ctl, owned.entries, colorKey)} />
      <button type="button" disabled={!canEdit} onClick={openPicker}>{t(linked ? 'yarn.changeShade' : 'yarn.matchToYarn')}</button>
      <button type="button" aria-expanded={typing} onClick={() => setTyping(!typing)}>{t('yarn.typeDetails')}</button>
      {typing && fields}
      <button type="button" aria-expanded={choosingLine} disabled={!canEdit} onClick={() => setChoosingLine(!choosingLine)}>{t('yarn.useFrom')}</button>
      {choosingLine && (
        <ul className="ql-choices" aria-label={t('yarn.useFromList')}>
          {orderLines(matchable, defaultLine(pattern, library)).map((l) => (
            <li key={l.id}>
              <button type="button" onClick={() => { setChoosingLine(false); matchAllToLine(ctl, l.id); }}>
                {t('shade.lineOption', { line: l.fullName, weight: t(`colorPanel.yarn.weight${l.weight}`) })}
              </button>
            </li>
          ))}
        </ul>
      )}
      {source && <p className="ql-caption">{source}</p>}
      {ctl.props.yarnCorrectionUrl && ctl.props.openUrl && (
        <button type="button" className="ql-linkbutton" onClick={() => ctl.props.openUrl!(ctl.props.yarnCorrectionUrl!)}>{t('yarn.source.correction')}</button>
      )}
      <p className="ql-caption">{t('colorPanel.yarn.approximate')}</p>
    </div>
  );
}

/** How much of a yarn the user has: "a bit left", skeins, or grams of beads. */
export function ownedAmount(t: (key: string, vars?: Record<string, string | number>) => string, entry: StashEntry): string {
  if (entry.kind === 'own' && entry.beadUnit === 'grams' && entry.weightGrams !== undefined) return t('yarn.grams', { n: entry.weightGrams });
  return entry.count === 'bitLeft' ? t('myYarn.bitLeft') : t('myYarn.skeins', { count: entry.count });
}

/** "In your yarn: …" with a way to change it, or a way to say the user has it. */
function StashLine({ ctl, colorKey, owned }: { ctl: EditorController; colorKey: number; owned: StashEntry | undefined }) {
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  if (owned) {
    return (
      <p className="ql-yarn__stash">
        {t('yarn.stash.have', { count: ownedAmount(t, owned) })}{' '}
        <button type="button" onClick={() => ctl.store.set({ myYarnOpen: true })}>{t('yarn.stash.change')}</button>
      </p>
    );
  }
  return (
    <p className="ql-yarn__stash">
      <button type="button" onClick={() => stashOf(ctl).addMany(chartEntriesToAdd(ctl, colorKey))}>{t('yarn.stash.add')}</button>
    </p>
  );
}

/** The default line first, then the rest by full name. */
function orderLines(lines: readonly YarnLine[], first: YarnLine | null): YarnLine[] {
  const rest = lines.filter((l) => l !== first).sort((a, b) => a.fullName.localeCompare(b.fullName));
  return first ? [first, ...rest] : rest;
}

/** Where a line's shade details come from, with the date they were checked when known. */
function sourceLine(ctl: EditorController, line: YarnLine | null): string {
  if (!line) return '';
  return yarnSourceLine(line, (key, vars) => ctl.t(key, vars), interfaceLocale());
}
