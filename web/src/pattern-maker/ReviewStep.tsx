// The review step: the pieces, the garment summary with its Change lines, the
// yarn needed and what the pattern holds.
import { useState } from 'react';
import type { DraftedGarment } from '../garment';
import { SectionTabs, useWideWindow } from './SectionTabs';
import type { Lookup } from '../strings';
import { stateEntry, stateTemplate, type PatternMakerState, type StepId } from './state';
import { colourOfSection } from './parts';
import { audienceName, easeOf, fitName, lengthText, sizeName, unitName } from './words';
import { roundYarnLength, skeinWords, weights } from './yarn-lines';

export interface ReviewStepProps {
  t: Lookup;
  state: PatternMakerState;
  drafted: DraftedGarment | null;
  go(step: StepId): void;
}

/** Room the step keeps for its title, the footer and the table's heading and pager, and one table row, in pixels. */
const PANEL_CHROME_PX = 360;
const TABLE_ROW_PX = 36;

/** How many piece rows fit the panel at this window height (at least 4). */
export function piecesPerPage(windowHeight: number): number {
  return Math.max(4, Math.floor((windowHeight - PANEL_CHROME_PX) / TABLE_ROW_PX));
}

/** Garments whose pieces table is paged: the zip hoodie has more pieces than a panel shows. */
const PAGED = new Set(['zip-hood-hoodie']);

export function ReviewStep({ t, state, drafted, go }: ReviewStepProps) {
  const entry = stateEntry(state);
  const template = stateTemplate(state);
  const noun = t(`pm.garment.${entry.key}.noun`);
  const u = unitName(t, state.unit);
  const metric = state.unit === 'cm';
  const lengthUnit = t(metric ? 'pm.unit.m' : 'pm.unit.yd');
  const gauge = state.gaugeMode === 'swatch' && drafted ? drafted.draft.gauge : template.defaultGauge;
  const span = t('pm.stitches.span', { length: metric ? '10.16' : '4', unit: u });
  const pieces = drafted?.patterns.pieces ?? [];
  const busts = pieces.filter((p) => p.bust);
  const colours = drafted?.patterns.colors.colors ?? [];
  const distinctNames = [...new Set(colours.map((c) => c.yarn?.colorName ?? c.name))];
  const ease = easeOf(template, state.fit, state.size);
  const summary: [string, string, StepId][] = [
    [t('pm.review.garment'), t(`pm.garment.${entry.key}.review`, { audience: audienceName(t, entry.audience).toLowerCase() }), 'garment'],
    [t('pm.review.sizeFit'), t('pm.review.sizeFitLine', { size: sizeName(t, entry, state.size), fit: fitName(t, entry, state.fit), ease: lengthText(Math.abs(ease), state.unit), unit: u }), 'measure'],
    [t('pm.review.stitches'), t('pm.review.stitchLine', { stitch: t(`pm.stitches.${state.stitch}`), mine: state.gaugeMode === 'swatch' ? 1 : 0, stitches: gauge.stitchesPer4in, rows: gauge.rowsPer4in, span }), 'measure'],
    [t('pm.review.colors'), distinctNames.join(', '), 'colors'],
  ];
  const yarn = drafted?.yarn;
  const low = roundYarnLength;
  const w = yarn ? weights(yarn.totalKgLow, yarn.totalKgHigh) : null;
  const snaps = pieces.find((p) => p.piece.id === 'snap_band')?.piece.counts.snaps ?? 7;

  const wide = useWideWindow();
  const [page, setPage] = useState(0);
  const rows = [...pieces.map((p) => ({ ...p, isBust: false })), ...busts.map((b) => ({ piece: b.bust!.piece, pattern: b.bust!.pattern, isBust: true }))];
  const perPage = PAGED.has(entry.engineId) ? piecesPerPage(typeof window === 'undefined' ? 768 : window.innerHeight) : rows.length;
  const pages = Math.max(1, Math.ceil(rows.length / Math.max(1, perPage)));
  const shownPage = Math.min(page, pages - 1);
  const from = shownPage * perPage;
  const shownRows = rows.slice(from, from + perPage);
  const piecesSection = (
      <section aria-labelledby="pm-review-pieces">
        <h3 id="pm-review-pieces">{drafted ? t('pm.review.pieces', { count: pieces.length }) : t('pm.review.piecesBefore')}</h3>
        <p className="ql-pm-muted">{t('pm.review.piecesSub')}</p>
        {drafted && (
          <table className="ql-pm-table">
            <thead>
              <tr><th scope="col">{t('pm.review.colPiece')}</th><th scope="col">{t('pm.review.colMade')}</th><th scope="col">{t('pm.review.colColor')}</th><th scope="col">{t('pm.review.colSize')}</th></tr>
            </thead>
            <tbody>
              {shownRows.map(({ piece, pattern, isBust }) => {
                const tag = entry.pieceTags[piece.id];
                const name = (pattern.extensions['quillora.patternMaker'] as { pieceName?: string } | undefined)?.pieceName ?? piece.id;
                const sections = [...new Set(piece.sectionByColumn)];
                const worked = piece.worked;
                const sizeKey = worked === 'sideways' ? 'pm.review.sizeAcross' : worked === 'folded' ? 'pm.review.sizeLong' : 'pm.review.size';
                return (
                  <tr key={`${isBust ? 'bust:' : ''}${piece.id}`}>
                    <td>{name}{tag ? <span className="ql-pm-muted"> {t(`pm.piece.tag.${tag}`)}</span> : null}</td>
                    <td>{t('pm.review.made', { qty: isBust ? 1 : piece.qty })}</td>
                    <td>{sections.map((s) => <span key={s} className="ql-pm-swatch" style={{ background: colourOfSection(state, s)?.hex ?? '#808080' }} aria-hidden="true" />)}</td>
                    <td>{t(sizeKey, { cols: piece.cols, rows: piece.rows })}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
        {drafted && pages > 1 && (
          <div className="ql-pm-pager">
            <button type="button" className="ql-button" disabled={shownPage === 0} onClick={() => setPage(shownPage - 1)}>{t('pm.review.pagePrev')}</button>
            <span aria-live="polite">{t('pm.review.pageOf', { from: from + 1, to: from + shownRows.length, count: rows.length })}</span>
            <button type="button" className="ql-button" disabled={shownPage === pages - 1} onClick={() => setPage(shownPage + 1)}>{t('pm.review.pageNext')}</button>
          </div>
        )}
      </section>
  );
  const summarySection = (
      <section aria-label={t('pm.colors.your', { noun })}>
        <h3>{t('pm.colors.your', { noun })}</h3>
        <dl className="ql-pm-summary">
          {summary.map(([label, value, step]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
              <dd><button type="button" className="ql-button" aria-label={t('pm.review.changeWhat', { what: label.toLowerCase() })} onClick={() => go(step)}>{t('pm.review.change')}</button></dd>
            </div>
          ))}
        </dl>
      </section>
  );
  const yarnSection = yarn && (
        <section aria-label={t('pm.review.yarn')}>
          <h3>{t('pm.review.yarn')}</h3>
          <p className="ql-pm-muted">{t('pm.review.yarnSub')}</p>
          <ul className="ql-pm-yarn">
            {yarn.perColor.map((c) => {
              const colour = colours.find((x) => x.key === c.color);
              const words = skeinWords(c.skeinsAtLeast, c.skeinsToBuy);
              return (
                <li key={c.color}>
                  <span className="ql-pm-swatch" style={{ background: colour?.hex ?? '#808080' }} aria-hidden="true" />
                  {colour?.yarn ? `${colour.yarn.colorCode ?? ''} ${colour.yarn.colorName ?? colour.name}` : colour?.name}{' '}
                  <span className="ql-pm-muted">{colour?.yarn ? `${colour.yarn.brand ?? ''} ${colour.yarn.line ?? ''}` : t('pm.review.yourChoice')}</span>{' '}
                  {t('pm.review.yarnRange', { low: low(metric ? c.metersLow : c.yardsLow), high: low(metric ? c.metersHigh : c.yardsHigh), unit: lengthUnit })}{' · '}
                  {words.kind === 'plenty' ? t('pm.review.plenty') : words.kind === 'exact' ? t('pm.review.skeins', { count: words.count }) : t('pm.review.skeinRange', { least: words.least, buy: words.buy })}
                </li>
              );
            })}
          </ul>
          <p>{t('pm.review.total', { low: low(metric ? yarn.totalYardsLow * 0.9144 : yarn.totalYardsLow), high: low(metric ? yarn.totalYardsHigh * 0.9144 : yarn.totalYardsHigh), unit: lengthUnit })}</p>
          {w && <p className="ql-pm-muted">{t('pm.review.weight', { ...w, least: yarn.skeinsAtLeast, buy: yarn.skeinsToBuy })}</p>}
        </section>
  );
  const getSection = (
      <section aria-label={t('pm.review.get')}>
        <h3>{t('pm.review.get')}</h3>
        <ul>
          <li>{t('pm.review.get1')}</li>
          <li>{t('pm.review.get2')}</li>
          <li>{t('pm.review.get3')}</li>
          {busts.length > 0 && <li>{t('pm.review.getBust')}</li>}
        </ul>
        <p className="ql-pm-muted">{t(`pm.garment.${entry.key}.buyToo`, { snaps })}</p>
      </section>
  );
  if (wide) {
    return (
      <div className="ql-pm-review">
        {piecesSection}
        {summarySection}
        {yarnSection}
        {getSection}
      </div>
    );
  }
  // Smaller windows: the pieces, then the yarn, the garment and what you get as tabs.
  const tabs = [
    ...(yarnSection ? [{ id: 'yarn', label: t('pm.review.tabYarn'), panel: yarnSection }] : []),
    { id: 'garment', label: t('pm.colors.your', { noun }), panel: summarySection },
    { id: 'get', label: t('pm.review.tabGet'), panel: getSection },
  ];
  return (
    <div className="ql-pm-review ql-pm-review--tabs">
      {piecesSection}
      <SectionTabs label={t('pm.review.more')} name="pm-review" tabs={tabs} />
    </div>
  );
}
