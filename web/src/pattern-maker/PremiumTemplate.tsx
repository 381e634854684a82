// A garment card as the store shows it: the picture, the facts, the body
// measurements of every size and the pieces the draft makes, with "Make it".
import { useMemo } from 'react';
import type { Lookup } from '../strings';
import { cardDef } from './cards';
import { GarmentPicture } from './GarmentPicture';
import { sizesIncluded } from './GarmentStep';
import type { LengthUnit } from './parse';
import { premiumColourOf, premiumPieces, type PremiumTemplate } from './premium';
import { stateEntry } from './state';
import { fieldName, lengthText, sizeName, unitName } from './words';

export interface PremiumTemplateDetailProps {
  t: Lookup;
  premium: PremiumTemplate;
  unit: LengthUnit;
  back: React.ReactNode;
  onMake(): void;
}

export function PremiumTemplateDetail({ t, premium, unit, back, onMake }: PremiumTemplateDetailProps) {
  const { state } = premium;
  const entry = stateEntry(state);
  const card = cardDef(premium.cardId)!;
  const name = t(`pm.garment.${card.id}.name`);
  const pieces = useMemo(() => premiumPieces(premium), [premium]);
  const colours = useMemo(() => ({ colourOf: premiumColourOf(state) }), [state]);
  const u = unitName(t, unit);
  const span = t('pm.stitches.span', { length: unit === 'cm' ? '10.16' : '4', unit: u });
  return (
    <div className="ql-legacy__detail" data-premium={card.id}>
      {back}
      <h3>{name}</h3>
      {premium.picture && <GarmentPicture engineId={premium.engineId} picture={premium.picture} colours={colours} label={name} width={220} />}
      <p>{t(`pm.garment.${card.id}.blurb`)}</p>
      <dl>
        <dt>{t('pm.garment.sizesIncluded')}</dt><dd>{sizesIncluded(t, card)}</dd>
        <dt>{t('pm.stitches.gauge')}</dt>
        <dd>{t(`pm.stitches.${state.stitch}`)} · {t('pm.stitches.houseGauge', { stitches: premium.gauge.stitchesPer4in, rows: premium.gauge.rowsPer4in, span })}</dd>
      </dl>
      {premium.numbers.length > 0 && (
        <table className="ql-pm-table">
          <caption>{t('store.legacy.premium.measurements', { unit: u })}</caption>
          <thead>
            <tr>
              <th scope="col">{t('store.legacy.premium.size')}</th>
              {premium.numbers.map((n) => <th key={n.field} scope="col">{fieldName(t, n.field)}</th>)}
            </tr>
          </thead>
          <tbody>
            {premium.sizes.map((row) => (
              <tr key={row.size}>
                <th scope="row">{sizeName(t, entry, row.size)}</th>
                {row.values.map((v, i) => <td key={premium.numbers[i]!.field}>{v === null ? '' : lengthText(v, unit)}</td>)}
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {pieces.length > 0 && (
        <table className="ql-pm-table">
          <caption>{t('store.legacy.premium.pieces', { count: pieces.length, size: sizeName(t, entry, state.size) })}</caption>
          <thead>
            <tr><th scope="col">{t('pm.review.colPiece')}</th><th scope="col">{t('pm.review.colMade')}</th><th scope="col">{t('pm.review.colSize')}</th></tr>
          </thead>
          <tbody>
            {pieces.map((p, i) => (
              <tr key={`${i}:${p.name}`}>
                <td>{p.name}</td>
                <td>{t('pm.review.made', { qty: p.qty })}</td>
                <td>{t('pm.review.size', { cols: p.cols, rows: p.rows })}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <button type="button" className="ql-button ql-button--primary" data-make={card.id} onClick={onMake}>{t('store.legacy.makeIt')}</button>
    </div>
  );
}
