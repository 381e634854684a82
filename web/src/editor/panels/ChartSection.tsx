/**
 * The chart's own settings in the side panel: the chart row at the foot of
 * the default view, and the section it opens with its Basics, Display and
 * About tabs.
 */
import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import type { CommandRecord } from '../../commands';
import { craftInfo, isKnitting, rgbToHex, parseHex, type CraftId, type KnitConstruction, type Units } from '../../core';
import type { DisplayMode } from '../../render';
import type { EditorController } from '../canvas/controller';
import {
  chartFinishedSize, chartFocusOf, chooseStyle, craftChoices, craftIsFixed, DISPLAY_MODES, DISPLAY_STYLES, gaugeLine, isFinishedLook,
  openChartSectionPatch, squareSize, styleOfMode, toolFieldKey, type ChartTab,
} from './chart-section';
import { ChartSizeForm } from './ChartSectionSize';
import { openNotesPatch, type PanelForm } from '../layout';
import { useDocumentRevision, useUiState, useViewTick } from '../react-bindings';
import { setCraft, setFabric, setInstructionSetting, setMetaFields, setRowNumbering, setTitle, setUnits } from '../tools/chart-size';
import './chart-section.css';

type T = (key: string, vars?: Record<string, string | number>) => string;

export interface ChartSectionProps {
  ctl: EditorController;
  form: PanelForm;
  run: (id: string, args?: Record<string, unknown>) => void;
  commandOf: (id: string) => CommandRecord | undefined;
  enabled: (id: string) => boolean;
}

/** "{cols} × {rows} {cellsPlural}" and, when there is one, the finished size. */
function sizeTexts(ctl: EditorController): { size: string; finished: string | null } {
  const pattern = ctl.doc.pattern;
  const size = ctl.t('chartRow.size', { cols: pattern.grid.cols, rows: pattern.grid.rows, cellsPlural: ctl.t(`noun.cellsPlural.${pattern.craft}`) });
  const f = chartFinishedSize(pattern);
  return { size, finished: f ? ctl.t('chartRow.finished', { width: f.width, height: f.height, unit: ctl.t(`unit.${f.unit}`) }) : null };
}

/** The row at the foot of the default view that opens the section. */
export function ChartRow({ ctl, form }: { ctl: EditorController; form: PanelForm }) {
  useDocumentRevision(ctl.doc);
  const craft = ctl.t(`craft.${ctl.doc.pattern.craft}.short`);
  const { size, finished } = sizeTexts(ctl);
  const line = finished ? `${size} · ${finished}` : size;
  return (
    <button
      type="button"
      className="ql-chartrow"
      aria-label={ctl.t('chartRow.label', { craft, size: line })}
      onClick={() => ctl.store.set(openChartSectionPatch({ tab: 'basics' }, form))}
    >
      <span className="ql-chartrow__title">{ctl.t('chartRow.craft', { craft })}</span>
      <span className="ql-chartrow__size">{line}</span>
    </button>
  );
}

const TABS: readonly ChartTab[] = ['basics', 'display', 'about'];

export function ChartSection(props: ChartSectionProps) {
  const { ctl } = props;
  useDocumentRevision(ctl.doc);
  const focus = chartFocusOf(useUiState(ctl.store));
  const [tab, setTab] = useState<ChartTab>(focus?.tab ?? 'basics');
  const [sizeOpen, setSizeOpen] = useState(!!focus?.sizeForm);
  const tabsRef = useRef<HTMLDivElement | null>(null);
  // A command that asks for the size form while the section is open opens it.
  useEffect(() => {
    if (focus?.sizeForm) {
      setTab('basics');
      setSizeOpen(true);
    }
  }, [focus?.sizeForm]);
  const t: T = (key, vars) => ctl.t(key, vars);
  const { size, finished } = sizeTexts(ctl);

  const onTabKey = (ev: KeyboardEvent<HTMLDivElement>) => {
    const at = TABS.indexOf(tab);
    const next = ev.key === 'ArrowRight' ? (at + 1) % TABS.length : ev.key === 'ArrowLeft' ? (at + TABS.length - 1) % TABS.length
      : ev.key === 'Home' ? 0 : ev.key === 'End' ? TABS.length - 1 : -1;
    if (next < 0) return;
    ev.preventDefault();
    setTab(TABS[next]!);
    requestAnimationFrame(() => tabsRef.current?.querySelector<HTMLButtonElement>('[aria-selected="true"]')?.focus());
  };
  const closeSize = () => {
    setSizeOpen(false);
    if (focus?.sizeForm) ctl.store.set({ chartFocus: { tab: 'basics' } });
  };

  return (
    <section className="ql-chartsection" aria-labelledby="ql-chartsection-title" data-keys="local">
      <h2 id="ql-chartsection-title" className="ql-panel__title">{t('chartSection.title')}</h2>
      <p className="ql-caption">{finished ? `${size} · ${finished}` : size}</p>
      <div ref={tabsRef} role="tablist" className="ql-tabs" aria-label={t('chartSection.tabs')} onKeyDown={onTabKey}>
        {TABS.map((id) => (
          <button
            key={id}
            id={`ql-chartsection-tab-${id}`}
            type="button"
            role="tab"
            aria-selected={tab === id}
            aria-controls="ql-chartsection-panel"
            tabIndex={tab === id ? 0 : -1}
            onClick={() => setTab(id)}
          >
            {t(`chartSection.tab.${id}`)}
          </button>
        ))}
      </div>
      <div id="ql-chartsection-panel" role="tabpanel" aria-labelledby={`ql-chartsection-tab-${tab}`} className="ql-chartsection__body">
        {tab === 'basics' && <BasicsTab {...props} t={t} sizeOpen={sizeOpen} openSize={() => setSizeOpen(true)} closeSize={closeSize} />}
        {tab === 'display' && <DisplayTab {...props} t={t} />}
        {tab === 'about' && <AboutTab {...props} t={t} />}
      </div>
    </section>
  );
}

/** A text field that commits when it loses focus or on Enter. */
function CommitField(props: { label: string; value: string; onCommit: (value: string) => void; help?: string; disabled?: boolean; multiline?: boolean }) {
  const common = {
    defaultValue: props.value,
    disabled: props.disabled,
    onBlur: (ev: { target: { value: string } }) => { if (ev.target.value !== props.value) props.onCommit(ev.target.value); },
  };
  return (
    <label className="ql-chartsection__field">
      {props.label}
      {props.multiline
        ? <textarea key={props.value} rows={2} {...common} />
        : (
          <input
            key={props.value}
            {...common}
            onKeyDown={(ev) => { if (ev.key === 'Enter' && ev.currentTarget.value !== props.value) props.onCommit(ev.currentTarget.value); }}
          />
        )}
      {props.help && <span className="ql-caption">{props.help}</span>}
    </label>
  );
}

function Choices<V extends string>(props: { legend: string; name: string; value: V; options: readonly V[]; label: (v: V) => string; onChoose: (v: V) => void; disabled?: boolean }) {
  return (
    <fieldset className="ql-chartsection__choices" disabled={props.disabled}>
      <legend>{props.legend}</legend>
      {props.options.map((v) => (
        <label key={v}>
          <input type="radio" name={props.name} checked={props.value === v} onChange={() => props.onChoose(v)} />
          {props.label(v)}
        </label>
      ))}
    </fieldset>
  );
}

function BasicsTab({ ctl, run, commandOf, enabled, t, sizeOpen, openSize, closeSize }: ChartSectionProps & { t: T; sizeOpen: boolean; openSize: () => void; closeSize: () => void }) {
  const pattern = ctl.doc.pattern;
  const editable = ctl.canEdit();
  const action = (id: string, label: string): ReactNode => commandOf(id) && (
    <button type="button" disabled={!enabled(id)} onClick={() => run(id)}>{label}</button>
  );
  const gauge = gaugeLine(pattern);
  const square = squareSize(pattern);
  const fixed = craftIsFixed(pattern);
  const worked: KnitConstruction = pattern.instructions.knitConstruction ?? 'flat';
  return (
    <>
      <div className="ql-chartsection__actions">
        {sizeOpen ? <ChartSizeForm ctl={ctl} onDone={closeSize} /> : (
          <button type="button" disabled={!editable} onClick={openSize}>{t('chartSection.changeSize')}</button>
        )}
        {action('chart.enhance', t('chartSection.tidy'))}
        {action('chart.shade', t('chartSection.enhance'))}
        {action('edit.outline', t('chartSection.outline'))}
        {action('chart.trim', t('chartSection.trim'))}
        {action('chart.otherSizes', t('chartSection.otherSizes'))}
      </div>
      {gauge && commandOf('chart.measureGauge') && (
        <p className="ql-caption">
          {t('chartSection.gauge', { sts: gauge.sts, rows: gauge.rows, per: t(`chartSection.gaugePer.${gauge.per}`) })}
          {' · '}
          <button type="button" className="ql-link" onClick={() => run('chart.measureGauge')}>{t('chartSection.measure')}</button>
        </p>
      )}
      <CommitField label={t('chartSection.titleField')} value={pattern.meta.title} disabled={!editable} onCommit={(v) => setTitle(ctl, v)} />
      <label className="ql-chartsection__field">
        {t('chartSection.craft')}
        <select
          value={pattern.craft}
          disabled={!editable || fixed}
          aria-describedby={fixed ? 'ql-chartsection-craft-fixed' : undefined}
          onChange={(ev) => setCraft(ctl, ev.target.value as CraftId)}
        >
          {craftChoices(pattern.craft).map((c) => <option key={c} value={c}>{t(`craft.name.${c}`)}</option>)}
        </select>
      </label>
      {fixed && <p id="ql-chartsection-craft-fixed" className="ql-caption">{t('chartSection.craftFixed')}</p>}
      {isKnitting(pattern.craft) && (
        <Choices
          legend={t('chartSection.worked')} name="ql-chart-worked" value={worked} options={['flat', 'inTheRound'] as const} disabled={!editable}
          label={(v) => t(`chartSection.worked.${v}`)} onChoose={(v) => setInstructionSetting(ctl, { knitConstruction: v })}
        />
      )}
      {pattern.craft === 'crossStitch' ? <FabricFields ctl={ctl} t={t} /> : (
        <div className="ql-chartsection__field">
          <span>{t('chartSection.yarnGauge')}</span>
          <span className="ql-caption">
            {square
              ? t('chartSection.squareSize', { cell: ctl.cellsText(1), width: square.width.toFixed(2), height: square.height.toFixed(2), unit: t(`unit.${square.unit}`) })
              : t('chartSection.noGauge')}
          </span>
        </div>
      )}
    </>
  );
}

function FabricFields({ ctl, t }: { ctl: EditorController; t: T }) {
  const fabric = ctl.doc.pattern.fabric ?? { count: 14, color: { r: 255, g: 255, b: 255 } };
  const [count, setCount] = useState(String(fabric.count));
  const colorRef = useRef<HTMLInputElement | null>(null);
  const editable = ctl.canEdit();
  useEffect(() => setCount(String(fabric.count)), [fabric.count]);
  const n = /^\s*\d{1,2}\s*$/.test(count) ? Number(count) : NaN;
  const countOk = n >= 6 && n <= 40;
  const commitCount = () => {
    if (countOk && n !== fabric.count) setFabric(ctl, { count: n, color: fabric.color });
  };
  // The picker reports every move while open; the colour is one step, taken when it closes.
  useEffect(() => {
    const input = colorRef.current;
    if (!input) return;
    const onChange = () => {
      if (!/^#[0-9a-f]{6}$/i.test(input.value)) return;
      const rgb = parseHex(input.value);
      const now = ctl.doc.pattern.fabric ?? fabric;
      if (rgbToHex(rgb) !== rgbToHex(now.color)) setFabric(ctl, { count: now.count, color: rgb });
    };
    input.addEventListener('change', onChange);
    return () => input.removeEventListener('change', onChange);
  });
  return (
    <>
      <label className="ql-chartsection__field">
        {t('chartSection.fabricCount')}
        <input
          type="number" min={6} max={40} step={1} value={count} disabled={!editable}
          aria-invalid={countOk ? undefined : true}
          onChange={(ev) => setCount(ev.target.value)}
          onBlur={commitCount}
          onKeyDown={(ev) => { if (ev.key === 'Enter') commitCount(); }}
        />
      </label>
      {!countOk && <p className="ql-field-error" role="alert">{t('chartSection.fabricCountError')}</p>}
      <label className="ql-chartsection__field">
        {t('chartSection.fabricColor')}
        <input ref={colorRef} type="color" key={rgbToHex(fabric.color)} defaultValue={rgbToHex(fabric.color)} disabled={!editable} />
      </label>
    </>
  );
}

function DisplayTab({ ctl, run, t }: ChartSectionProps & { t: T }) {
  const s = useUiState(ctl.store);
  useViewTick(ctl);
  const pattern = ctl.doc.pattern;
  const editable = ctl.canEdit();
  const finished = isFinishedLook(s.displayMode);
  const cellsPlural = t(`noun.cellsPlural.${pattern.craft}`);
  const cell = ctl.renderer?.cellScreenSize();
  const tooSmall = styleOfMode(s.displayMode) !== 'color' && !!cell && Math.min(cell.width, cell.height) < MIN_SYMBOL_PX;
  const [major, setMajor] = useState(String(s.majorEvery));
  useEffect(() => setMajor(String(s.majorEvery)), [s.majorEvery]);
  const majorN = /^\s*\d{1,3}\s*$/.test(major) ? Number(major) : NaN;
  const majorOk = majorN >= 2 && majorN <= 100;
  const rulersOn = finished ? s.finishedRulers : s.rulers;
  const gridOn = finished ? s.finishedGrid : s.showGrid;
  return (
    <>
      {ctl.advanced ? (
        <label className="ql-switch">
          <input type="checkbox" checked={s.displayMode !== 'blocks' && s.displayMode !== 'virtual'} onChange={() => run('view.showSymbols')} />
          {t('chartSection.showSymbols')}
        </label>
      ) : (
        <>
          <Choices
            legend={t('chartSection.show')} name="ql-chart-show" value={finished ? 'finished' : 'chart'} options={['chart', 'finished'] as const}
            label={(v) => t(`chartSection.show.${v}`)} onChoose={(v) => { if ((v === 'finished') !== finished) run('view.finishedLook'); }}
          />
          {finished && ctl.props.finishedRedesign && (
            <p className="ql-caption" data-caption="finished-look">{t('finished.caption.before')}<kbd>{'\\'}</kbd>{t('finished.caption.after')}</p>
          )}
          <Choices
            legend={t('chartSection.style')} name="ql-chart-style" value={styleOfMode(s.displayMode)} options={DISPLAY_STYLES}
            label={(v) => t(`chartSection.style.${v}`)}
            onChoose={(v) => { const patch = chooseStyle(ctl.store.get(), v); if (patch) ctl.store.set(patch); }}
          />
        </>
      )}
      {tooSmall && (
        <div className="ql-chartsection__note" role="status">
          <span>{t('chartSection.tooSmall', { cellsPlural })}</span>
          <button type="button" onClick={() => ctl.zoomToSymbols(MIN_SYMBOL_PX)}>{t('chartSection.zoomForSymbols')}</button>
        </div>
      )}
      <Choices
        legend={t('chartSection.rowNumbers')} name="ql-chart-rows" value={pattern.instructions.rowNumbering} options={['bottomUp', 'topDown'] as const}
        disabled={!editable} label={(v) => t(`chartSection.rowNumbers.${v}`)} onChoose={(v) => setRowNumbering(ctl, v)}
      />
      <Choices
        legend={t('chartSection.units')} name="ql-chart-units" value={pattern.units} options={['imperial', 'metric'] as readonly Units[]}
        disabled={!editable} label={(v) => t(`chartSection.units.${v}`)} onChoose={(v) => { if (v !== pattern.units) setUnits(ctl, v); }}
      />
      {pattern.craft === 'c2c' && (
        <label className="ql-switch">
          <input type="checkbox" checked={s.showC2C} onChange={() => run('view.c2cDiagonals')} />
          {t('chartSection.c2c')}
        </label>
      )}
      {ctl.advanced && (
        <fieldset className="ql-chartsection__group">
          <legend>{t('chartSection.display')}</legend>
          <label className="ql-chartsection__field">
            {t('chartSection.displayMode')}
            <select value={s.displayMode} onChange={(ev) => run('view.displayMode', { mode: ev.target.value as DisplayMode })}>
              {DISPLAY_MODES.map((m) => <option key={m} value={m}>{t(`chartSection.mode.${m}`)}</option>)}
            </select>
          </label>
          <label className="ql-chartsection__field">
            {t('chartSection.majorEvery')}
            <input
              type="number" min={2} max={100} step={1} value={major}
              aria-invalid={majorOk ? undefined : true}
              onChange={(ev) => {
                setMajor(ev.target.value);
                const v = Number(ev.target.value);
                if (Number.isInteger(v) && v >= 2 && v <= 100) run('view.majorEvery', { n: v });
              }}
            />
          </label>
          {!majorOk && <p className="ql-field-error" role="alert">{t('chartSection.majorEveryError')}</p>}
          <label className="ql-switch">
            <input type="checkbox" checked={gridOn} onChange={() => run('view.gridlines')} />
            {t('chartSection.gridlines')}
          </label>
          <label className="ql-switch">
            <input type="checkbox" checked={rulersOn} onChange={() => run('view.rulers')} />
            {t('chartSection.rulers')}
          </label>
          {rulersOn && (
            <label className="ql-chartsection__field">
              {t('chartSection.rulerUnits')}
              <select value={s.rulerUnits} onChange={(ev) => run('view.rulerUnits', { units: ev.target.value })}>
                {(['stitches', 'in', 'cm'] as const).map((u) => <option key={u} value={u}>{t(`chartSection.rulerUnits.${u}`)}</option>)}
              </select>
            </label>
          )}
        </fieldset>
      )}
    </>
  );
}

/** The square size on screen below which the chart leaves symbols out. */
const MIN_SYMBOL_PX = 10;

function AboutTab({ ctl, form, t }: ChartSectionProps & { t: T }) {
  const pattern = ctl.doc.pattern;
  const meta = pattern.meta;
  const editable = ctl.canEdit();
  const field = (name: string) => (value: string) => setMetaFields(ctl, { [name]: value.trim() });
  return (
    <>
      <CommitField label={t('chartSection.designer')} value={meta.designer} disabled={!editable} onCommit={field('designer')} />
      <CommitField label={t('chartSection.copyright')} value={meta.copyright} disabled={!editable} onCommit={field('copyright')} />
      <CommitField label={t(toolFieldKey(pattern.craft, craftInfo(pattern.craft).tool))} value={meta.hook ?? ''} disabled={!editable} onCommit={field('hook')} />
      <CommitField
        label={t('chartSection.supplies')} value={meta.notions ?? ''} help={t('chartSection.suppliesHelp')} disabled={!editable} multiline
        onCommit={field('notions')}
      />
      <button type="button" onClick={() => ctl.store.set(openNotesPatch(form))}>{t('chartSection.notes')}</button>
    </>
  );
}
