// The Check step: the squares the reader was unsure of, one at a time, and the craft to make.
import { useState } from 'react';
import type { CraftId } from '../core';
import { CRAFTS_MORE, CRAFTS_SHOWN, keepGuess, rowColour, setSquare, shownRows, squareColours, squarePlace, unsureDots, unsureSquares, type ChartDraft, type Words } from './draft';
import type { ChartPhotoFlow, FlowConfig } from './flow';
import { PixelCanvas } from './PixelCanvas';

interface Props {
  flow: ChartPhotoFlow; draft: ChartDraft; t: Words; config: FlowConfig; making: boolean;
  /** The photo's display copy and the size of the frame the mesh was read on. */
  photo: { display: CanvasImageSource; width: number; height: number } | null;
  onOpen(): void;
}

export function CheckStep({ flow, draft, t, config, making, photo, onOpen }: Props) {
  const [current, setCurrent] = useState<number | null>(null);
  const [compare, setCompare] = useState<'sideBySide' | 'onTop'>('sideBySide');
  const { cols, rows } = draft.result.grid;
  const total = cols * rows;
  const unsure = unsureSquares(draft);
  const at = current === null ? -1 : unsure.indexOf(current);
  const tiles = shownRows(draft);
  const pixels = squareColours(draft);
  for (const i of unsure) pixels.set(i === current ? [0, 0, 0, 255] : [220, 60, 60, 255], i * 4);

  const moveOn = (done: number) => {
    const rest = unsureSquares(draft).filter((i) => i !== done);
    setCurrent(rest[0] ?? null);
    flow.touch();
  };
  const dots = photo ? unsureDots(draft.result, unsure, photo).map((d) => ({ x: d.x, y: d.y, current: d.cell === current })) : [];
  const shown = photo ? { width: (photo.display as HTMLCanvasElement).width || 1, height: (photo.display as HTMLCanvasElement).height || 1 } : null;
  const chart = (
    <PixelCanvas width={cols} height={rows} pixels={pixels} label={t('chartPhoto.check.yourChart')} className="ql-chartphoto__pixels"
      onPointerDown={(x, y) => setCurrent(Math.min(rows - 1, Math.floor(y * rows)) * cols + Math.min(cols - 1, Math.floor(x * cols)))} />
  );
  const pick = (craft: CraftId) => { draft.craft = craft; flow.touch(); };

  return (
    <div className="ql-chartphoto__check">
      <p aria-live="polite">{unsure.length > config.hardToReadShare * total ? t('chartPhoto.check.hardToRead') : t('chartPhoto.check.toCheck', { n: unsure.length })}</p>
      {config.symbolPhoto && draft.result.mode === 'symbol' && <p>{t('chartPhoto.beta.symbol')}</p>}
      <p>{t('chartPhoto.check.readClearly', { a: total - unsure.length, b: total })}</p>
      <p>{t('chartPhoto.check.halfStitchCaution')}</p>
      {photo && (
        <div role="radiogroup" aria-label={t('chartPhoto.check.compare')} className="ql-chartphoto__tiles">
          {(['sideBySide', 'onTop'] as const).map((m) => (
            <button key={m} type="button" role="radio" aria-checked={compare === m} onClick={() => setCompare(m)}>{t(`chartPhoto.check.${m}`)}</button>
          ))}
        </div>
      )}
      <div className={`ql-chartphoto__compare ql-chartphoto__compare--${photo ? compare : 'chart'}`}>
        {photo && shown && <PixelCanvas width={shown.width} height={shown.height} picture={photo.display} dots={dots} label={t('chartPhoto.check.yourPhoto')} />}
        {chart}
      </div>
      {current === null ? (
        unsure.length > 0 && <button type="button" onClick={() => setCurrent(unsure[0]!)}>{t('chartPhoto.check.checkOne')}</button>
      ) : (
        <fieldset className="ql-chartphoto__which">
          <legend>{t('chartPhoto.check.whichIs', { square: t('chartPhoto.check.rowSq', squarePlace(draft, current)) })}</legend>
          <div role="radiogroup" aria-label={t('chartPhoto.check.rowSq', squarePlace(draft, current))} className="ql-chartphoto__tiles">
            {tiles.map((row, n) => (
              <button key={row.index} type="button" role="radio" aria-checked={draft.result.cells[current] === row.index}
                onClick={() => { setSquare(draft, current, row.index); moveOn(current); }}>
                <span className="ql-chartphoto__swatch" style={{ background: `rgb(${rowColour(row).r},${rowColour(row).g},${rowColour(row).b})` }} aria-hidden="true" />
                {n + 1} · {row.name}
              </button>
            ))}
          </div>
          <button type="button" onClick={() => { keepGuess(draft, current); moveOn(current); }}>{t('chartPhoto.check.keepGuess')}</button>
          <button type="button" disabled={at <= 0} onClick={() => setCurrent(unsure[at - 1]!)}>{t('chartPhoto.check.previous')}</button>
          <span>{t('chartPhoto.check.nOfM', { a: at + 1, b: unsure.length })}</span>
          <button type="button" disabled={at < 0 || at >= unsure.length - 1} onClick={() => setCurrent(unsure[at + 1]!)}>{t('chartPhoto.check.next')}</button>
        </fieldset>
      )}
      <label className="ql-chartphoto__craft">
        {t('chartPhoto.check.makeAs')}
        <select value={draft.craft} onChange={(e) => pick(e.target.value as CraftId)}>
          {CRAFTS_SHOWN.map((c) => <option key={c} value={c}>{t(`craft.${c}.short`)}</option>)}
          <optgroup label={t('chartPhoto.more')}>
            {CRAFTS_MORE.map((c) => <option key={c} value={c}>{t(`craft.${c}.short`)}</option>)}
          </optgroup>
        </select>
      </label>
      <p>{t('chartPhoto.check.lastCraft')}</p>
      <div className="ql-chartphoto__actions">
        <button type="button" onClick={() => flow.checkBack()}>{t('action.back')}</button>
        <button type="button" className="ql-button ql-button--primary" disabled={making} onClick={onOpen}>{t('chartPhoto.open')}</button>
      </div>
    </div>
  );
}
