/**
 * The side panel's tidy view: what the plan would change, the colours it
 * merges or retires, the places to check, a before/after table, the strength
 * and Apply.
 */
import type { EditorController } from '../canvas/controller';
import { useDocumentRevision, useUiState } from '../react-bindings';
import { Segmented } from './ToolOptionsControls';
import { setEnhanceKeepDetails, setEnhanceShow, setEnhanceStrength, type TidyReview } from '../tools/tidy-review';
import { TIDY_STRENGTHS, type ChartMetrics, type TidyStrength } from '../../chart-tools';
import './option-panels.css';

export interface TidyPanelProps {
  ctl: EditorController;
  run: (id: string, args?: Record<string, unknown>) => void;
}

export function TidyPanel({ ctl, run }: TidyPanelProps) {
  useDocumentRevision(ctl.doc);
  const review = useUiState(ctl.store, (s) => s.enhance) as TidyReview | null;
  const busy = useUiState(ctl.store, (s) => s.enhanceBusy);
  const strength = useUiState(ctl.store, (s) => s.enhanceStrength) as TidyStrength;
  const keepDetails = useUiState(ctl.store, (s) => s.enhanceKeepDetails);
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const pattern = ctl.doc.pattern;
  const cell = t(`noun.cell.${pattern.craft}`);
  const name = (key: number) => ctl.colorName(key);
  const plan = review?.plan;
  const lines: string[] = [];
  if (!plan) lines.push(t('tidy.looking'));
  else if (plan.indices.length === 0) {
    lines.push(t(review!.scoped ? 'tidy.nothingInSelection' : 'tidy.alreadyTidy'));
    const next = TIDY_STRENGTHS[TIDY_STRENGTHS.indexOf(strength) + 1];
    if (next) lines.push(t(next === 'medium' ? 'tidy.tryMedium' : 'tidy.tryStrong'));
  } else {
    const b = plan.metricsBefore;
    const a = plan.metricsAfter;
    const percent = b.stitched ? ((plan.cellsTidied / b.stitched) * 100).toFixed(1) : '0.0';
    lines.push(t('tidy.wouldChange', { cells: ctl.cellsText(plan.indices.length), percent }));
    if (a.runs < b.runs) lines.push(t('tidy.fewerLines', { lines: b.runs - a.runs, ones: Math.max(0, b.runsOfOne - a.runsOfOne), cell }));
    if (a.joins < b.joins) {
      lines.push(t('tidy.fewerJoins', {
        joins: b.joins - a.joins, before: b.joinsPerRow.toFixed(1), after: a.joinsPerRow.toFixed(1), unit: t(b.shape === 'diagonals' ? 'tidy.unit.diagonal' : 'tidy.unit.row'),
      }));
    }
    if (plan.hitBudget) lines.push(t('tidy.hitBudget'));
  }
  const place = plan && review!.place >= 0 ? plan.places[review!.place] : undefined;
  return (
    <section className="ql-opt ql-tidy" aria-labelledby="ql-tidy-title">
      <h2 id="ql-tidy-title" className="ql-panel__title">{t('tidy.title')}</h2>
      <div role="status" className="ql-caption">
        {busy && plan ? <p>{t('tidy.lookingAgain')}</p> : lines.map((l) => <p key={l}>{l}</p>)}
      </div>
      {plan && (plan.merges.length > 0 || plan.retirements.length > 0) && (
        <div className="ql-opt__field">
          <h3 className="ql-opt__label">{t('tidy.oneColorLess')}</h3>
          {plan.merges.map((m) => (
            <p key={`m${m.key}`} className="ql-caption">
              {t('tidy.merge', { color: name(m.key), into: name(m.into), deltaE: m.deltaE.toFixed(1), cells: ctl.cellsText(m.cells) })}
            </p>
          ))}
          {plan.retirements.map((r) => (
            <p key={`r${r.key}`} className="ql-caption">
              {t('tidy.retire', { color: name(r.key), cells: ctl.cellsText(r.cells), deltaE: r.deltaE.toFixed(1) })}
            </p>
          ))}
        </div>
      )}
      {plan?.colorPassSkipped && <p className="ql-caption">{t(`tidy.skipped.${plan.colorPassSkipped}`)}</p>}
      {strength === 'strong' && <p className="ql-caption">{t('tidy.strongNote')}</p>}
      {review && review.lettering > 0 && <p className="ql-caption">{t('tidy.letteringLeftOut', { count: review.lettering })}</p>}
      {review?.hasKept && (
        <label className="ql-opt__check">
          <input type="checkbox" role="switch" checked={keepDetails} onChange={(e) => setEnhanceKeepDetails(ctl, e.target.checked)} />
          {t('tidy.keepDetails')}
        </label>
      )}
      {review && keepDetails && review.kept > 0 && <p className="ql-caption">{t('tidy.keptLeftAlone', { count: review.kept })}</p>}
      {plan && plan.indices.length > 0 && (plan.places.length === 0 ? <p className="ql-caption">{t('tidy.noPlaces')}</p> : (
        <div className="ql-opt__field" role="group" aria-label={t('tidy.placeOf', { n: review!.place + 1, total: plan.places.length })}>
          <p className="ql-caption">{t('tidy.places', { count: plan.places.length })}</p>
          {place && <p className="ql-caption">{t('tidy.placeOf', { n: review!.place + 1, total: plan.places.length })}</p>}
          <p className="ql-caption">{t('tidy.placesNote')}</p>
          <div className="ql-opt__row">
            <button type="button" onClick={() => run('chart.enhance.prevPlace')}>{t('tidy.prevPlace')}</button>
            <button type="button" onClick={() => run('chart.enhance.nextPlace')}>{t('tidy.nextPlace')}</button>
            <button type="button" disabled={busy} onClick={() => run('chart.enhance.putBack')}>{t('tidy.notThisOne')}</button>
          </div>
          <p className="ql-caption">{t('tidy.wobble')}</p>
        </div>
      ))}
      {review && review.putBack.length > 0 && <p className="ql-caption">{t('tidy.putBack', { count: review.putBack.length })}</p>}
      {plan && plan.indices.length > 0 && <MetricsTable t={t} before={plan.metricsBefore} after={plan.metricsAfter} cell={cell} />}
      {review && (
        <Segmented
          label={t('tidy.show')}
          value={review.show}
          choices={[{ value: 'before', label: t('tidy.before') }, { value: 'after', label: t('tidy.after') }]}
          onChange={(show) => setEnhanceShow(ctl, show)}
        />
      )}
      <Segmented
        label={t('tidy.howMuch')}
        value={strength}
        choices={TIDY_STRENGTHS.map((s) => ({ value: s, label: t(`tidy.${s}`) }))}
        onChange={(s) => setEnhanceStrength(ctl, s)}
      />
      <div className="ql-opt__row ql-opt__footer">
        <button type="button" className="ql-opt__primary" disabled={busy || !plan || plan.indices.length === 0} onClick={() => run('chart.enhance.apply')}>
          {t('tidy.apply')}
        </button>
        <button type="button" onClick={() => run('chart.enhance.cancel')}>{t('tidy.leave')}</button>
      </div>
    </section>
  );
}

function MetricsTable({ t, before, after, cell }: { t: (k: string, v?: Record<string, string | number>) => string; before: ChartMetrics; after: ChartMetrics; cell: string }) {
  const counts = before.counts;
  if (!counts) return null;
  const rows: [string, string, string][] = [];
  if (counts.colorChanges) rows.push([t('tidy.table.joins'), String(before.joins), String(after.joins)]);
  if (counts.bobbins) rows.push([t('tidy.table.bobbins'), String(before.bobbinsMax), String(after.bobbinsMax)]);
  if (before.endsToWeaveIn !== null && after.endsToWeaveIn !== null) {
    rows.push([t('tidy.table.ends'), t('tidy.table.endsValue', { n: before.endsToWeaveIn }), t('tidy.table.endsValue', { n: after.endsToWeaveIn })]);
  }
  rows.push([counts.onTheirOwn ? t('tidy.table.onTheirOwn') : t('tidy.table.ones', { cell }), String(before.runsOfOne), String(after.runsOfOne)]);
  return (
    <table className="ql-tidy__table" aria-label={t('tidy.table.label')}>
      <thead>
        <tr><td /><th scope="col">{t('tidy.table.before')}</th><th scope="col">{t('tidy.table.after')}</th></tr>
      </thead>
      <tbody>
        {rows.map(([label, b, a]) => <tr key={label}><th scope="row">{label}</th><td>{b}</td><td>{a}</td></tr>)}
      </tbody>
    </table>
  );
}
