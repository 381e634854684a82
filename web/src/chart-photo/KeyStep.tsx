// The Key step: one row per key entry with its symbol, colour, name, count and yarn.
import { useState } from 'react';
import type { Rgb } from '../core';
import type { YarnLine } from '../yarn';
import { pickYarn, renameRow, rowColour, searchKeyYarn, setRowColour, shownRows, type ChartDraft, type KeyRow, type Words } from './draft';
import type { ChartPhotoFlow, FlowConfig } from './flow';
import { PixelCanvas } from './PixelCanvas';

const hex = (c: Rgb) => `#${[c.r, c.g, c.b].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
const fromHex = (h: string): Rgb => ({ r: parseInt(h.slice(1, 3), 16), g: parseInt(h.slice(3, 5), 16), b: parseInt(h.slice(5, 7), 16) });

function symbolPixels(bitmap: Uint8Array): Uint8ClampedArray {
  const out = new Uint8ClampedArray(24 * 24 * 4);
  for (let i = 0; i < 576; i++) out.set([bitmap[i]!, bitmap[i]!, bitmap[i]!, 255], i * 4);
  return out;
}

interface Props { flow: ChartPhotoFlow; draft: ChartDraft; t: Words; config: FlowConfig; lines: () => readonly YarnLine[] }

function YarnPicker({ row, t, lines, onPicked }: { row: KeyRow; t: Words; lines: () => readonly YarnLine[]; onPicked(): void }) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  if (!open) return <button type="button" onClick={() => setOpen(true)}>{row.yarn ? row.yarn.name : t('chartPhoto.key.pickYarn')}</button>;
  const hits = searchKeyYarn(query, lines());
  return (
    <div className="ql-chartphoto__yarn">
      <input type="search" autoFocus aria-label={t('chartPhoto.key.searchShades')} placeholder={t('chartPhoto.key.searchShades')} value={query} onChange={(e) => setQuery(e.target.value)}
        onKeyDown={(e) => { if (e.key === 'Escape') setOpen(false); }} />
      <ul>
        {hits.map((hit) => (
          <li key={`${hit.lineId}:${hit.code}`}>
            <button type="button" onClick={() => { pickYarn(row, hit); setOpen(false); onPicked(); }}>
              <span className="ql-chartphoto__swatch" style={{ background: hex(hit.rgb ?? { r: 200, g: 200, b: 200 }) }} aria-hidden="true" />
              {hit.name} {hit.code} · {hit.lineName}
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function KeyStep({ flow, draft, t, config, lines }: Props) {
  const rows = shownRows(draft);
  const pdf = draft.source.kind === 'pdf';
  const anyRead = rows.some((r) => draft.result.key[r.index]?.color);
  const named = rows.filter((r) => r.yarn).length;
  return (
    <div className="ql-chartphoto__key">
      <h2>{t('chartPhoto.key.question')}</h2>
      {config.ocr && <p><span className="ql-badge">{t('chartPhoto.beta')}</span> {t('chartPhoto.beta.ocr')}</p>}
      <p>{t(pdf && anyRead ? 'chartPhoto.key.readPdf' : 'chartPhoto.key.readPhoto', { n: rows.length })}</p>
      {!anyRead && <p>{t('chartPhoto.key.standInHint')}</p>}
      {pdf && anyRead && <p>{t('chartPhoto.key.approx')}</p>}
      <p aria-live="polite">{t('chartPhoto.key.named', { a: named, b: rows.length })}</p>
      <table>
        <thead>
          <tr>
            {['colSymbol', 'colColor', 'colName', 'colCount', 'colYarn'].map((k) => <th key={k} scope="col">{t(`chartPhoto.key.${k}`)}</th>)}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => {
            return (
              <tr key={row.index}>
                <td>{row.symbolBitmap ? <PixelCanvas width={24} height={24} pixels={symbolPixels(row.symbolBitmap)} label="" className="ql-chartphoto__symbol" /> : null}</td>
                <td>
                  <input type="color" aria-label={t('chartPhoto.key.colorValue', { name: row.name })} value={hex(rowColour(row))}
                    onChange={(e) => { setRowColour(row, fromHex(e.target.value)); flow.touch(); }} />
                  {!config.ocr && !draft.result.key[row.index]?.color && !row.nameTouched && <span className="ql-badge">{t('chartPhoto.key.standInTag')}</span>}
                </td>
                <td>
                  <input type="text" aria-label={t('chartPhoto.key.colName')} value={row.name} disabled={pdf && row.color !== null}
                    onChange={(e) => { renameRow(row, e.target.value); flow.touch(); }} />
                </td>
                <td>{row.count}</td>
                <td><YarnPicker row={row} t={t} lines={lines} onPicked={() => flow.touch()} /></td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <div className="ql-chartphoto__actions">
        <button type="button" onClick={() => flow.keyBack()}>{t('action.back')}</button>
        <button type="button" className="ql-button ql-button--primary" onClick={() => flow.keyNext()}>{t('chartPhoto.next.check')}</button>
      </div>
    </div>
  );
}
