// The new-chart form of one project: kind, size, yarn weight, the resulting
// chart size with its note, and "Start blank".
import { useEffect, useMemo, useRef, useState, type FormEvent, type KeyboardEvent, type ReactNode } from 'react';
import type { Core } from '../core-record/core';
import { useStore } from '../core-record/core-context';
import type { CraftId } from '../core';
import { chartLimits } from '../core/pattern';
import type { Lookup } from '../strings';
import {
  DEFAULT_SIZE,
  finishedSizeFor,
  formatLength,
  initialState,
  isFixedCraft,
  KIND_GROUPS,
  KINDS,
  kindOf,
  PRESETS,
  resultSize,
  tileIdFor,
  YARN_WEIGHTS,
  type NewChartState,
  type ProjectId,
  type ResultSize,
} from './new-chart';
import { BackCrumb } from './HomePage';
import { RadioGroup, type RadioOption } from './RadioGroup';
import { loadBlankChartAhead } from './blank-chart-later';
import { blankStart, craftShortKey, settingsAfterStart } from './start-blank';
import { useTemplateOffer } from './templates/TemplatesUi';

export interface NewChartFormProps {
  core: Core;
  project: ProjectId;
  /** The start tab the chart replaces. */
  tabId: string;
  onHome(): void;
  /** Raised on each move between steps: the form's heading takes the focus. */
  moves: number;
}

const cellsPlural = (t: Lookup, craft: CraftId) => t(`noun.cellsPlural.${craft}`);

/** The note under the chart size. */
export function sizeNote(t: Lookup, state: NewChartState, size: ResultSize, units: 'imperial' | 'metric'): string | null {
  const k = kindOf(state);
  const unit = t(units === 'metric' ? 'unit.cm' : 'unit.in');
  const fabric = k.craft === 'crossStitch' ? t(k.titleKey.startsWith('newPattern.fabric.') ? k.titleKey : 'newPattern.fabric.aida14') : '';
  const weight = t(`newPattern.weightName.${state.weight}`);
  if (state.size === 'custom' && state.customMode === 'count') {
    if (!size.ok) return null;
    const inches = finishedSizeFor(size.cols, size.rows, k.craft, state.weight, k.count);
    const vars = { width: formatLength(inches.width, units), height: formatLength(inches.height, units), unit };
    if (k.craft === 'crossStitch') return t('newPattern.about.fabric', { ...vars, fabric });
    if (isFixedCraft(k.craft)) return t('newPattern.about.fixed', vars);
    return t('newPattern.about', { ...vars, weight });
  }
  if (k.craft === 'crossStitch') return t('newPattern.basis.fabric', { fabric });
  const craft = t(craftShortKey(k.craft));
  const cell = t(`noun.cell.${k.craft}`);
  if (isFixedCraft(k.craft)) return t('newPattern.basis.fixed', { craft, cell });
  return t('newPattern.basis', { weight, craft, cell });
}

export function NewChartForm({ core, project, tabId, onHome, moves }: NewChartFormProps) {
  const { t } = core;
  const templates = useTemplateOffer(core, t);
  const settings = useStore(core.settings);
  const units = settings.editor.units;
  const templatesOffered = templates.available;
  const [state, setState] = useState<NewChartState>(() =>
    initialState(project, settings.tiles[tileIdFor(project)], settings.lastCraft, templatesOffered),
  );
  const busy = useRef(false);
  const [creating, setCreating] = useState(false);
  const headingRef = useRef<HTMLHeadingElement | null>(null);
  // The blank chart's code comes in while the form is filled, so "Start blank" does not wait for it.
  useEffect(loadBlankChartAhead, []);
  useEffect(() => {
    if (moves > 0 && !core.overlays.isDialogOpen()) headingRef.current?.focus();
  }, [moves, core]);

  const k = kindOf(state);
  const templateKind = project === 'crochet' && (k.id === 'graphghan' || k.id === 'tapestry' || k.id === 'c2c');
  const offerTemplates = templatesOffered && templateKind;
  // When templates go away the size choice falls back to the project's default.
  useEffect(() => {
    if (state.size === 'templates' && !offerTemplates) setState((s) => ({ ...s, size: DEFAULT_SIZE[project] }));
  }, [state.size, offerTemplates, project]);

  const templateSize = state.size === 'templates' ? (templates.chosenSize() ?? null) : null;
  const size = resultSize(state, units, templateSize);
  const set = (patch: Partial<NewChartState>) => setState((s) => ({ ...s, ...patch }));

  const kindOptions: RadioOption[] = KINDS[project].map((kind) => ({
    id: kind.id,
    label: t(kind.titleKey),
    ...(kind.descKey ? { detail: t(kind.descKey) } : {}),
  }));
  const kindSections =
    project === 'blank'
      ? KIND_GROUPS.map((g) => ({ label: t(`newPattern.group.${g}`), ids: KINDS.blank.filter((x) => x.group === g).map((x) => x.id) }))
      : undefined;

  const sizeUnit = (w: number, h: number) =>
    units === 'metric'
      ? t('newPattern.size.cm', { width: Math.round(w * 2.54), height: Math.round(h * 2.54) })
      : t('newPattern.size.inches', { width: w, height: h });
  const sizeOptions: RadioOption[] = [
    ...PRESETS[project].map((p) => ({ id: p.id, label: t(`newPattern.size.${p.id}`), detail: sizeUnit(p.width, p.height) })),
    { id: 'custom', label: t('newPattern.size.custom') },
    ...(offerTemplates ? [{ id: 'templates', label: t('tpl.new.tile'), detail: t('tpl.new.tileCount', { count: templates.count }) }] : []),
  ];
  const onSize = (id: string) => {
    // Size templates are blocks of rows; a C2C chart becomes a graphghan for them.
    if (id === 'templates' && k.id === 'c2c') set({ size: id, kindId: 'graphghan' });
    else set({ size: id });
  };

  const showWeights = project === 'crochet' || project === 'knit';
  const weightOptions: RadioOption[] = YARN_WEIGHTS.map((wt) => {
    const name = t(`newPattern.weightName.${wt.weight}`);
    return {
      id: String(wt.weight),
      label:
        project === 'knit'
          ? t('newPattern.weight.needles', { name, mm: wt.needlesMm })
          : t('newPattern.weight.hook', { name, mm: wt.hookMm }),
    };
  });

  const customProblem = state.size === 'custom' && !size.ok ? size : null;
  const problemText = customProblem?.problem
    ? customProblem.problem === 'max'
      ? t('size.limit.max', { max: chartLimits.maxCols, cellsPlural: cellsPlural(t, k.craft) })
      : t(`size.limit.${customProblem.problem}`)
    : null;

  const note = state.size === 'templates' ? (templates.note(t, units) ?? null) : sizeNote(t, state, size, units);
  const mosaic = k.craft === 'mosaicOverlay' || k.craft === 'mosaicInset';

  const startBlank = async () => {
    if (busy.current || !size.ok) return;
    busy.current = true;
    setCreating(true);
    try {
      if (state.size === 'templates') {
        core.settings.update((s) => settingsAfterStart(s, tileIdFor(project), { ...s.tiles[tileIdFor(project)], stitch: state.kindId, sizeId: 'templates' }, s.lastCraft));
        try {
          await templates.start(k.craft === 'tapestry' ? 'tapestry' : 'graphghan', tabId);
        } catch (err) {
          core.log.warn('template.start.failed', { error: err instanceof Error ? err.message : String(err) });
        }
        return;
      }
      const start = await blankStart(state, core.settings.get(), t);
      if (!start) return;
      core.settings.update((s) => settingsAfterStart(s, tileIdFor(project), start.memory, start.pattern.craft));
      await core.documents.createChart({ pattern: start.pattern, baseName: start.name }, tabId);
    } catch (err) {
      core.log.warn('newChart.failed', { error: err instanceof Error ? err.name : 'unknown' });
    } finally {
      busy.current = false;
      setCreating(false);
    }
  };

  const onSubmit = (e: FormEvent) => {
    e.preventDefault();
    void startBlank();
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'Escape' && !e.defaultPrevented) {
      e.preventDefault();
      onHome();
    }
  };

  const field = (which: 'width' | 'height') => {
    const invalid = customProblem?.field === which;
    const label =
      state.customMode === 'count'
        ? t(which === 'width' ? 'newPattern.custom.widthCount' : 'newPattern.custom.heightCount', { cellsPlural: cellsPlural(t, k.craft) })
        : t(which === 'width' ? 'newPattern.custom.widthFinished' : 'newPattern.custom.heightFinished', {
            unit: t(units === 'metric' ? 'unit.cm' : 'unit.in'),
          });
    return (
      <label className="ql-newchart__field">
        <span>{label}</span>
        <input
          type="text"
          inputMode={state.customMode === 'count' ? 'numeric' : 'decimal'}
          maxLength={12}
          value={which === 'width' ? state.customWidth : state.customHeight}
          aria-invalid={invalid || undefined}
          aria-describedby={invalid ? `${tabId}-size-problem` : undefined}
          onChange={(e) => set(which === 'width' ? { customWidth: e.target.value } : { customHeight: e.target.value })}
        />
      </label>
    );
  };

  let custom: ReactNode = null;
  if (state.size === 'custom') {
    custom = (
      <div className="ql-newchart__custom">
        {project !== 'blank' && (
          <RadioGroup
            label={t('newPattern.custom.by')}
            className="ql-radio-group--inline"
            options={[
              { id: 'count', label: t('newPattern.custom.count') },
              { id: 'finished', label: t('newPattern.custom.finished') },
            ]}
            value={state.customMode}
            onChange={(id) => set({ customMode: id === 'finished' ? 'finished' : 'count' })}
          />
        )}
        <div className="ql-newchart__fields">
          {field('width')}
          {field('height')}
        </div>
        {problemText && (
          <p id={`${tabId}-size-problem`} className="ql-newchart__problem" role="alert">
            {problemText}
          </p>
        )}
      </div>
    );
  }

  const cardTitle = t(`start.card.${project}.title`);
  return (
    <form className="ql-newchart" aria-labelledby={`${tabId}-newchart-title`} onSubmit={onSubmit} onKeyDown={onKeyDown}>
      <BackCrumb t={t} onHome={onHome} />
      <h1 id={`${tabId}-newchart-title`} ref={headingRef} tabIndex={-1} className="ql-newchart__title">
        {cardTitle}
      </h1>
      <section className="ql-newchart__section">
        <h2>{t(project === 'crossStitch' ? 'newPattern.fabrics' : 'newPattern.kinds')}</h2>
        <RadioGroup
          label={t(project === 'crossStitch' ? 'newPattern.fabrics' : 'newPattern.kinds')}
          options={kindOptions}
          value={k.id}
          onChange={(id) => set({ kindId: id })}
          {...(kindSections ? { sections: kindSections } : {})}
        />
      </section>
      <section className="ql-newchart__section">
        <h2>{t('newPattern.sizes')}</h2>
        <RadioGroup label={t('newPattern.sizes')} options={sizeOptions} value={state.size} onChange={onSize} />
        {custom}
        {state.size === 'templates' && templates.picker()}
      </section>
      {showWeights && state.size !== 'templates' && (
        <section className="ql-newchart__section">
          <h2>{t('newPattern.yarnWeight')}</h2>
          <RadioGroup
            label={t('newPattern.yarnWeight')}
            options={weightOptions}
            value={String(state.weight)}
            onChange={(id) => set({ weight: Number(id) })}
          />
        </section>
      )}
      {project === 'knit' && (
        <section className="ql-newchart__section">
          <h2>{t('newPattern.worked')}</h2>
          <RadioGroup
            label={t('newPattern.worked')}
            className="ql-radio-group--inline"
            options={[
              { id: 'flat', label: t('newPattern.worked.flat') },
              { id: 'inTheRound', label: t('newPattern.worked.inTheRound') },
            ]}
            value={state.knitWorking}
            onChange={(id) => set({ knitWorking: id === 'inTheRound' ? 'inTheRound' : 'flat' })}
          />
        </section>
      )}
      <section className="ql-newchart__status" aria-live="polite">
        <h2>{t('newPattern.yourChart')}</h2>
        <p className="ql-newchart__size" data-testid="chart-size">
          {size.ok ? t('newPattern.chartSize', { cols: size.cols, rows: size.rows, cellsPlural: cellsPlural(t, k.craft) }) : t('newPattern.noSize')}
        </p>
        {note && <p className="ql-newchart__note">{note}</p>}
        {mosaic ? (
          <>
            <p className="ql-newchart__note">{t('mosaic.disclosure')}</p>
            <p className="ql-newchart__note">{t('mosaic.conventions')}</p>
          </>
        ) : (
          <p className="ql-newchart__note">{t('newPattern.later')}</p>
        )}
      </section>
      <div className="ql-newchart__actions">
        <button type="submit" className="ql-button ql-button--primary" disabled={!size.ok || creating}>
          {t('newPattern.blank')}
        </button>
        <button
          type="button"
          className="ql-button"
          disabled={!size.ok || creating}
          onClick={() => core.overlays.openDialog({ kind: 'comingSoon', feature: 'photo' })}
        >
          {t('newPattern.photo')}
        </button>
      </div>
    </form>
  );
}
