/**
 * The instruction settings behind "Change": language, terms, format, start
 * corner, row order and numbering, and the sheet that customizes the format.
 * Each change is one undoable step, allowed while progress is tracked.
 */
import { useState, type ReactNode } from 'react';
import { isKnitting, type Edit } from '../../core';
import {
  INSTRUCTION_PRESETS,
  instructionLanguageInfo,
  instructionLanguages,
  type InstructionFormat,
  type InstructionLanguage,
} from '../../instructions';
import type { EditorController } from '../canvas/controller';
import { useDocumentRevision, useUiState } from '../react-bindings';
import { currentIndex, languageEdit, languageOf, settingsEdit, settingsLabel, type InstructionRows } from './instructions-view';

const CORNERS = ['bottomRight', 'bottomLeft', 'topRight', 'topLeft'] as const;
const SHORT_TEXT_LIMIT = 40;
const HEADER_TEXT_LIMIT = 4000;
const SIDE_TO_SIDE_CRAFTS = ['graphghan', 'tapestry'];

interface SettingsProps {
  ctl: EditorController;
  rows: InstructionRows;
  onClose: () => void;
}

function Choice<T extends string>(props: { label: string; value: T; options: readonly T[]; text: (v: T) => string; disabled: boolean; onChange: (v: T) => void }) {
  return (
    <label className="ql-instr__field">
      <span>{props.label}</span>
      <select value={props.value} disabled={props.disabled} onChange={(e) => props.onChange(e.target.value as T)}>
        {props.options.map((o) => (
          <option key={o} value={o}>{props.text(o)}</option>
        ))}
      </select>
    </label>
  );
}

function Check(props: { label: string; checked: boolean; disabled: boolean; onChange: (v: boolean) => void }) {
  return (
    <label className="ql-instr__check">
      <input type="checkbox" checked={props.checked} disabled={props.disabled} onChange={(e) => props.onChange(e.target.checked)} />
      {props.label}
    </label>
  );
}

/** The current row (or the first) in a format, for the previews. */
function previewLine(ctl: EditorController, rows: InstructionRows): string {
  const i = Math.max(0, currentIndex(rows, ctl.store.get().instructionsRow));
  return rows.line(i);
}

export function InstructionSettings({ ctl, rows, onClose }: SettingsProps) {
  useDocumentRevision(ctl.doc);
  useUiState(ctl.store);
  const [sheetOpen, setSheetOpen] = useState(false);
  const t = (k: string, vars?: Record<string, string | number>) => ctl.t(k, vars);
  const pattern = ctl.doc.pattern;
  const craft = pattern.craft;
  const s = pattern.instructions;
  const disabled = ctl.props.readOnly === true || ctl.doc.readOnly;
  const perform = (edit: Edit, label: string) => ctl.perform(edit, label, { allowWhileTracking: true });
  const setting = (settings: Record<string, unknown>) => perform(settingsEdit(settings), settingsLabel(settings));
  const choice = languageOf(pattern);
  const info = instructionLanguageInfo(choice.lang);
  const userDefault = ctl.props.instructionFormatDefault;
  const saveDefault = ctl.props.onInstructionFormatDefault;
  const preset = rows.format.preset;

  if (sheetOpen) return <FormatSheet ctl={ctl} rows={rows} disabled={disabled} onDone={() => setSheetOpen(false)} />;

  let craftControls: ReactNode;
  if (craft === 'c2c') {
    craftControls = (
      <>
        <div role="group" aria-label={t('instr.startCorner', { corner: t(`instr.corner.${s.startCorner ?? 'bottomRight'}`) })} className="ql-instr__corners">
          <span>{t('instr.startCorner', { corner: t(`instr.corner.${s.startCorner ?? 'bottomRight'}`) })}</span>
          {CORNERS.map((c) => (
            <button key={c} type="button" aria-pressed={(s.startCorner ?? 'bottomRight') === c} disabled={disabled} onClick={() => setting({ startCorner: c })}>
              {t(`instr.corner.${c}`)}
            </button>
          ))}
        </div>
        <Check label={t('instr.leftHanded')} checked={s.leftHanded === true} disabled={disabled} onChange={(v) => setting({ leftHanded: v })} />
        <Choice label={t('instr.tile')} value={s.c2cTile ?? 'dc'} options={['dc', 'hdc', 'sc'] as const} text={(v) => t(`instr.tile.${v}`)} disabled={disabled} onChange={(v) => setting({ c2cTile: v })} />
      </>
    );
  } else {
    const sideToSide = SIDE_TO_SIDE_CRAFTS.includes(craft) && s.workDirection === 'sideToSide';
    craftControls = (
      <>
        {!isKnitting(craft) && (
          <Choice
            label={t('instr.rowOrder')}
            value={s.rowOrder ?? 'alternating'}
            options={['alternating', 'leftToRight', 'rightToLeft'] as const}
            text={(v) => t(`instr.rowOrder.${v}`)}
            disabled={disabled}
            onChange={(v) => setting({ rowOrder: v })}
          />
        )}
        {sideToSide ? (
          <>
            <Choice label={t('instr.startCornerLabel')} value={s.startCorner ?? 'bottomRight'} options={CORNERS} text={(v) => t(`instr.corner.${v}`)} disabled={disabled} onChange={(v) => setting({ startCorner: v })} />
            <Check label={t('instr.stitchesTurned')} checked={s.stitchesTurned === true} disabled={disabled} onChange={(v) => setting({ stitchesTurned: v })} />
          </>
        ) : (
          <Choice
            label={t('instr.rowNumbers')}
            value={s.rowNumbering ?? 'bottomUp'}
            options={['bottomUp', 'topDown'] as const}
            text={(v) => t(`instr.rowNumbers.${v}`)}
            disabled={disabled}
            onChange={(v) => setting({ rowNumbering: v })}
          />
        )}
      </>
    );
  }

  return (
    <section className="ql-instr__settings" aria-label={t('instr.settings')}>
      <Choice<InstructionLanguage>
        label={t('instr.language')}
        value={choice.lang}
        options={instructionLanguages}
        text={(id) => {
          const i = instructionLanguageInfo(id);
          return i.status === 'preview' ? t('instr.language.preview', { name: i.nativeName }) : i.nativeName;
        }}
        disabled={disabled}
        onChange={(lang) => perform(languageEdit({ lang, region: null }), 'Changed instruction language')}
      />
      {info.regions.length > 1 && (
        <Choice
          label={t('instr.conventions')}
          value={choice.region ?? info.regions[0]!.id}
          options={info.regions.map((r) => r.id)}
          text={(id) => info.regions.find((r) => r.id === id)?.label ?? id}
          disabled={disabled}
          onChange={(id) => perform(languageEdit({ lang: choice.lang, region: id === info.regions[0]!.id ? null : id }), 'Changed instruction language')}
        />
      )}
      {choice.lang === 'en' && !isKnitting(craft) && (
        <Choice label={t('instr.terms')} value={s.terms === 'UK' ? 'UK' : 'US'} options={['US', 'UK'] as const} text={(v) => t(`instr.terms.${v}`)} disabled={disabled} onChange={(v) => setting({ terms: v })} />
      )}
      <Choice
        label={t('instr.format')}
        value={preset}
        options={INSTRUCTION_PRESETS}
        text={(p) => t(`instr.preset.${p}`)}
        disabled={disabled}
        onChange={(p) => (p === 'custom' ? setSheetOpen(true) : setting({ format: { preset: p } }))}
      />
      <p className="ql-instr__preview" aria-label={t('instr.format.preview')}>{previewLine(ctl, rows)}</p>
      <div className="ql-instr__formatActions">
        <button type="button" disabled={disabled} onClick={() => setSheetOpen(true)}>{t('instr.format.customize')}</button>
        {saveDefault && (
          <button
            type="button"
            onClick={() => {
              saveDefault(pattern.instructions.format ?? { preset });
              ctl.toast(t('instr.format.savedDefault'));
            }}
          >
            {t('instr.format.useAsDefault')}
          </button>
        )}
        {pattern.instructions.format !== undefined && userDefault != null && (
          <button type="button" disabled={disabled} onClick={() => setting({ format: null })}>{t('instr.format.useMyDefault')}</button>
        )}
      </div>
      {craftControls}
      <button type="button" onClick={onClose}>{t('instr.settings.done')}</button>
    </section>
  );
}

/** A short text of the format: at most 40 characters; the row label must say where the number goes. */
function ShortText(props: { label: string; hint?: string; value: string; disabled: boolean; needsNumber?: boolean; t: SettingsProps['ctl']['t']; onCommit: (v: string) => boolean }) {
  const [text, setText] = useState(props.value);
  const [error, setError] = useState<string | null>(null);
  const commit = (v: string) => {
    if (v.length > SHORT_TEXT_LIMIT) setError(props.t('instr.sheet.tooLong', { n: SHORT_TEXT_LIMIT }));
    else if (props.needsNumber && !v.includes('{n}')) setError(props.t('instr.sheet.rowLabelNeeds', { token: '{n}' }));
    else {
      setError(null);
      props.onCommit(v);
    }
  };
  return (
    <label className="ql-instr__field">
      <span>{props.label}</span>
      <input
        value={text}
        disabled={props.disabled}
        maxLength={SHORT_TEXT_LIMIT}
        aria-invalid={error !== null}
        onChange={(e) => setText(e.target.value)}
        onBlur={() => text !== props.value && commit(text)}
        onKeyDown={(e) => e.key === 'Enter' && commit(text)}
      />
      {props.hint && <small>{props.hint}</small>}
      {error && <small role="alert">{error}</small>}
    </label>
  );
}

function FormatSheet({ ctl, rows, disabled, onDone }: { ctl: EditorController; rows: InstructionRows; disabled: boolean; onDone: () => void }) {
  const t = (k: string, vars?: Record<string, string | number>) => ctl.t(k, vars);
  const f = rows.format;
  const c2c = ctl.doc.pattern.craft === 'c2c';
  // Any change stores the whole format as a custom one.
  const change = (patch: Partial<InstructionFormat>) =>
    ctl.perform(settingsEdit({ format: { ...f, ...patch, preset: 'custom' } }), 'Change instruction format', { allowWhileTracking: true });
  const check = (label: string, field: keyof InstructionFormat) => (
    <Check label={t(label)} checked={f[field] === true} disabled={disabled} onChange={(v) => change({ [field]: v })} />
  );
  return (
    <section className="ql-instr__sheet" role="dialog" aria-label={t('instr.sheet.title')}>
      <h3>{t('instr.sheet.title')}</h3>
      <p className="ql-instr__preview" aria-label={t('instr.format.preview')}>{previewLine(ctl, rows)}</p>
      <Choice label={t('instr.sheet.colorsAs')} value={f.colorLabel} options={['name', 'letter', 'code', 'nameCode', 'full'] as const} text={(v) => t(`instr.sheet.color.${v}`)} disabled={disabled} onChange={(v) => change({ colorLabel: v })} />
      <Choice
        label={t('instr.sheet.counts')}
        value={f.runStyle}
        options={['countFirst', 'countAfterX', 'braced', 'countFirstCompact'] as const}
        text={(v) => t(`instr.sheet.run.${v}`, { open: '{', close: '}' })}
        disabled={disabled}
        onChange={(v) => change({ runStyle: v })}
      />
      <ShortText
        label={t('instr.sheet.rowLabel')}
        hint={t('instr.sheet.rowLabelHint', { R: '{R}', n: '{n}', q: '{q}' })}
        value={f.rowPrefix}
        needsNumber
        disabled={disabled}
        t={ctl.t.bind(ctl)}
        onCommit={(v) => change({ rowPrefix: v })}
      />
      <ShortText label={t('instr.sheet.between')} value={f.runSeparator} disabled={disabled} t={ctl.t.bind(ctl)} onCommit={(v) => change({ runSeparator: v })} />
      <ShortText label={t('instr.sheet.endOfRow')} value={f.endMarker} disabled={disabled} t={ctl.t.bind(ctl)} onCommit={(v) => change({ endMarker: v })} />
      {!c2c && check('instr.sheet.showSide', 'showSide')}
      {check('instr.sheet.showDirection', 'showDirection')}
      {f.showDirection && (
        <Choice label={t('instr.sheet.directionAs')} value={f.directionStyle} options={['words', 'arrows'] as const} text={(v) => t(`instr.sheet.direction.${v}`)} disabled={disabled} onChange={(v) => change({ directionStyle: v })} />
      )}
      {check('instr.sheet.showTotal', 'showTotal')}
      {f.showTotal && (
        <Choice label={t('instr.sheet.totalAs')} value={f.totalStyle} options={['withUnit', 'number'] as const} text={(v) => t(`instr.sheet.total.${v}`)} disabled={disabled} onChange={(v) => change({ totalStyle: v })} />
      )}
      {c2c && check('instr.sheet.phaseLabels', 'phaseLabels')}
      {c2c && check('instr.sheet.cornerNotes', 'cornerNotes')}
      {check('instr.sheet.blankLine', 'blankLineBetweenRows')}
      <fieldset>
        <legend>{t('instr.sheet.aboveBelow')}</legend>
        <Choice label={t('instr.sheet.header')} value={f.header} options={['none', 'default', 'detailed', 'custom'] as const} text={(v) => t(`instr.sheet.header.${v}`)} disabled={disabled} onChange={(v) => change({ header: v })} />
        {f.header === 'custom' && (
          <label className="ql-instr__field">
            <span>{t('instr.sheet.headerText')}</span>
            <textarea defaultValue={f.headerText} maxLength={HEADER_TEXT_LIMIT} disabled={disabled} onBlur={(e) => e.target.value !== f.headerText && change({ headerText: e.target.value.slice(0, HEADER_TEXT_LIMIT) })} />
          </label>
        )}
        {check('instr.sheet.showTitle', 'showTitle')}
        <Check label={t('instr.sheet.yarnKey')} checked={f.yarnKey === 'key'} disabled={disabled} onChange={(v) => change({ yarnKey: v ? 'key' : 'none' })} />
        {check('instr.sheet.colorKey', 'showColorKey')}
        {f.showColorKey && check('instr.sheet.keyShowsYarn', 'keyShowsYarn')}
        {check('instr.sheet.showNotes', 'showNotes')}
      </fieldset>
      <p className="ql-instr__note">{t('instr.sheet.note')}</p>
      <button type="button" onClick={onDone}>{t('instr.sheet.done')}</button>
    </section>
  );
}
