// The buyer-copies dialog: who gets a copy (typed, pasted or from an order
// file), where the licence line goes, then the batch with its progress and
// a stop between copies. The print dialog opens it with its own pages.
import { useMemo, useRef, useState } from 'react';
import './buyers.css';
import { DialogFrame, useOverlayContext, type DialogViewProps } from '../../overlays';
import type { FilesService } from '../../services/files';
import type { PersonFileLog, PersonFileStorage } from '../../storage/person-file';
import type { BuyerMarkPlacement } from '../print-document';
import { runBuyerBatch } from './batch';
import {
  batchCheck, buyersFromRows, DEFAULT_HEADERS, DEFAULT_LIMITS, pastedBuyers, readBuyerFile, typedBuyers,
  type BatchLimits, type Buyer, type BuyerFile, type HeaderWords,
} from './buyer-list';
import { deleteCopiesLog } from './copies-log';
import type { MarkPlan, PreparedBuyerMark } from './mark';

import { BUYER_COPIES_DIALOG } from './dialog-kinds';

export { BUYER_COPIES_DIALOG };
export const BUYER_FILE_EXTENSIONS = ['csv', 'txt', 'tsv'];
const PLACEMENTS: readonly BuyerMarkPlacement[] = ['bottom', 'firstPage', 'top', 'hidden'];
/** Order files larger than this are not read. */
const MAX_BUYER_FILE_BYTES = 20 * 1024 * 1024;

export interface BuyerCopiesDeps {
  files: Pick<FilesService, 'pickFile' | 'read' | 'stat' | 'pickExportFolder' | 'existingInExportFolder' | 'writeExportInFolder' | 'releaseExportFolder' | 'reveal'>;
  storage: PersonFileStorage;
  log: PersonFileLog;
  /** Pages selected in the print dialog. */
  pageCount: number;
  backToPrint(): void;
  title: string;
  patternId: string;
  defaultFolder?: string | null;
  limits?: BatchLimits;
  headers?: HeaderWords;
  /** The mark as the print documents would carry it (line, simplified, shortened). */
  prepareMark(plan: MarkPlan): PreparedBuyerMark;
  /** Lays the print documents out again with the mark and writes the PDF. */
  makePdf(plan: MarkPlan): Promise<Uint8Array>;
  /** The help page (a secure web address from the remote configuration) and how to open it. */
  helpUrl?: string | null;
  openUrl?(url: string): void;
  /** Saves the copies log as a CSV table where the person picks. */
  saveLogCsv?(): Promise<unknown>;
}

type Mode = 'type' | 'paste' | 'file';
type Running = { done: number; total: number } | null;

export function BuyerCopiesDialog({ close, deps }: DialogViewProps & { deps: BuyerCopiesDeps }) {
  const { t, overlays } = useOverlayContext();
  const [mode, setMode] = useState<Mode>('type');
  const [rows, setRows] = useState<Buyer[]>([{ name: '', order: '' }]);
  const [pasted, setPasted] = useState('');
  const [file, setFile] = useState<{ name: string; read: BuyerFile; nameColumn: number; orderColumn: number | null; header: boolean } | null>(null);
  const [placement, setPlacement] = useState<BuyerMarkPlacement>('bottom');
  const [running, setRunning] = useState<Running>(null);
  const [error, setError] = useState('');
  const stop = useRef(false);
  const lastName = useRef<HTMLInputElement | null>(null);

  const list = useMemo((): { buyers: Buyer[]; problems: string[]; duplicates: number[] } => {
    if (mode === 'type') {
      const typed = typedBuyers(rows);
      return { buyers: typed.buyers, problems: [], duplicates: typed.duplicates };
    }
    if (mode === 'paste') {
      const read = pastedBuyers(pasted);
      return { buyers: read.buyers, problems: read.bad.map((line) => t('buyers.paste.bad', { line })), duplicates: [] };
    }
    if (!file) return { buyers: [], problems: [], duplicates: [] };
    if (file.read.kind === 'unreadable') return { buyers: [], problems: [t('buyers.file.unreadable')], duplicates: [] };
    const read = buyersFromRows(file.read.rows, { name: file.nameColumn, order: file.orderColumn, header: file.header });
    return { buyers: read.buyers, problems: read.bad.map((row) => t('buyers.file.bad', { row })), duplicates: [] };
  }, [mode, rows, pasted, file, t]);

  const limits = deps.limits ?? DEFAULT_LIMITS;
  const check = batchCheck(list.buyers.length, limits);
  const sample = list.buyers[0] ?? { name: t('buyers.sampleName'), order: t('buyers.sampleOrder') };
  const markOf = (buyer: Buyer) => deps.prepareMark({ ...buyer, copyId: '00000000', madeOn: '2000-01-01', title: deps.title, placement: 'bottom' });
  const preview = markOf(sample);
  // Whether any buyer's name or order prints simplified or shortened.
  const { simplified, shortened } = useMemo(() => {
    let found = { simplified: false, shortened: false };
    for (const buyer of list.buyers) {
      const mark = markOf(buyer);
      found = { simplified: found.simplified || mark.simplified, shortened: found.shortened || mark.shortened };
      if (found.simplified && found.shortened) break;
    }
    return found;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [list.buyers, deps]);

  const chooseFile = async () => {
    const picked = await deps.files.pickFile({ title: t('buyers.file.choose'), filterName: t('buyers.file.filter'), extensions: BUYER_FILE_EXTENSIONS, allFilesName: t('buyers.file.all') }).catch(() => null);
    if (!picked) return;
    let read: BuyerFile = { kind: 'unreadable' };
    try {
      const size = (await deps.files.stat(picked.path))?.size ?? 0;
      if (size <= MAX_BUYER_FILE_BYTES) read = readBuyerFile(new TextDecoder('utf-8', { fatal: true }).decode(await deps.files.read(picked.path)), deps.headers ?? DEFAULT_HEADERS);
    } catch {
      read = { kind: 'unreadable' };
    }
    setFile({
      name: picked.name, read,
      nameColumn: read.kind === 'ok' ? read.columns.name : 0,
      orderColumn: read.kind === 'ok' ? read.columns.order : null,
      header: read.kind === 'ok' ? true : read.kind === 'chooseColumns' ? read.header : false,
    });
  };

  const make = async () => {
    if (running || check === 'none' || check === 'tooMany' || deps.pageCount === 0) return;
    stop.current = false;
    setError('');
    setRunning({ done: 0, total: list.buyers.length });
    const result = await runBuyerBatch(
      { buyers: list.buyers, title: deps.title, patternId: deps.patternId, placement, pickTitle: t('buyers.pickFolder'), defaultFolder: deps.defaultFolder ?? null },
      {
        files: deps.files, storage: deps.storage, log: deps.log, makePdf: deps.makePdf, stopped: () => stop.current,
        onProgress: (done, total) => setRunning({ done, total }),
        yieldTurn: () => new Promise((resolve) => setTimeout(resolve, 0)),
      },
    );
    setRunning(null);
    if (result.kind === 'cancelled') return;
    deps.log.info('buyers.made', { made: result.made.length, total: list.buyers.length, stopped: result.kind === 'stopped', placement });
    if (result.kind === 'failed') { setError(t('buyers.saveFailed')); return; }
    const folderName = result.folder.split(/[\\/]/).filter(Boolean).pop() ?? result.folder;
    if (result.kind === 'stopped') {
      overlays.showToast({ message: t('buyers.stopped', { count: result.made.length }), kind: 'info' });
      return;
    }
    overlays.showToast({
      message: t('buyers.done', { count: result.made.length, folder: folderName }), kind: 'success',
      action: { label: t('buyers.showInFolder'), run: () => { void deps.files.reveal(result.folder).catch(() => undefined); } },
    });
    close();
  };

  const deleteLog = async () => {
    await deleteCopiesLog(deps.storage).catch(() => undefined);
    overlays.showToast({ message: t('buyers.log.deleted'), kind: 'info' });
  };

  const columns = file && file.read.kind !== 'unreadable' ? Math.max(0, ...file.read.rows.map((r) => r.length)) : 0;
  const columnName = (c: number) => (file && file.read.kind !== 'unreadable' && file.header ? file.read.rows[0][c] || t('buyers.file.column', { n: c + 1 }) : t('buyers.file.column', { n: c + 1 }));

  return (
    <DialogFrame
      kind={BUYER_COPIES_DIALOG}
      title={t('buyers.title')}
      description={t('buyers.intro')}
      onClose={() => { stop.current = true; close(); }}
      startButtons={<>
        <button type="button" className="ql-button" disabled={!!running} onClick={() => void deleteLog()}>{t('buyers.log.delete')}</button>
        {deps.saveLogCsv && <button type="button" className="ql-button" disabled={!!running} onClick={() => void deps.saveLogCsv!()}>{t('exports.csv.action')}</button>}
      </>}
      buttons={running ? (
        <button type="button" className="ql-button" onClick={() => { stop.current = true; }}>{t('buyers.stop')}</button>
      ) : (
        <>
          <button type="button" className="ql-button ql-button--primary" disabled={check === 'none' || check === 'tooMany' || deps.pageCount === 0} onClick={() => void make()}>{t('buyers.make')}</button>
          <button type="button" className="ql-button" onClick={close}>{t('buyers.close')}</button>
        </>
      )}
    >
      <fieldset className="ql-buyers__modes" disabled={!!running}>
        <legend>{t('buyers.mode.label')}</legend>
        {(['type', 'paste', 'file'] as const).map((m) => (
          <label key={m}>
            <input type="radio" name="ql-buyers-mode" value={m} checked={mode === m} onChange={() => setMode(m)} {...(m === 'type' ? { 'data-autofocus': true } : {})} />
            {t(`buyers.mode.${m}`)}
          </label>
        ))}
      </fieldset>

      {mode === 'type' && (
        <div className="ql-buyers__rows" role="group" aria-label={t('buyers.mode.type')}>
          {rows.map((row, i) => (
            <div key={i} className="ql-buyers__row">
              <input
                aria-label={t('buyers.name')} value={row.name} ref={i === rows.length - 1 ? lastName : undefined}
                aria-invalid={list.duplicates.includes(i) ? true : undefined}
                onChange={(e) => setRows(rows.map((r, k) => (k === i ? { ...r, name: e.target.value } : r)))}
                onKeyDown={(e) => {
                  if (e.key === 'Enter' && i === rows.length - 1 && row.name.trim()) {
                    e.preventDefault();
                    setRows([...rows, { name: '', order: '' }]);
                    setTimeout(() => lastName.current?.focus(), 0);
                  }
                }}
              />
              <input aria-label={t('buyers.order')} value={row.order} onChange={(e) => setRows(rows.map((r, k) => (k === i ? { ...r, order: e.target.value } : r)))} />
              {rows.length > 1 && <button type="button" className="ql-button" aria-label={t('buyers.removeRow')} onClick={() => setRows(rows.filter((_, k) => k !== i))}>×</button>}
              {list.duplicates.includes(i) && <span className="ql-buyers__error">{t('buyers.duplicate')}</span>}
            </div>
          ))}
          <button type="button" className="ql-button" onClick={() => setRows([...rows, { name: '', order: '' }])}>{t('buyers.addRow')}</button>
        </div>
      )}

      {mode === 'paste' && (
        <label className="ql-buyers__paste">
          {t('buyers.paste.label')}
          <textarea rows={8} value={pasted} onChange={(e) => setPasted(e.target.value)} />
        </label>
      )}

      {mode === 'file' && (
        <div className="ql-buyers__file">
          <button type="button" className="ql-button" onClick={() => void chooseFile()}>{t('buyers.file.choose')}</button>
          {file && <span>{file.name}</span>}
          {file && file.read.kind !== 'unreadable' && (
            <>
              <label>{t('buyers.file.nameColumn')}
                <select value={file.nameColumn} onChange={(e) => setFile({ ...file, nameColumn: Number(e.target.value) })}>
                  {Array.from({ length: columns }, (_, c) => <option key={c} value={c}>{columnName(c)}</option>)}
                </select>
              </label>
              <label>{t('buyers.file.orderColumn')}
                <select value={file.orderColumn ?? -1} onChange={(e) => setFile({ ...file, orderColumn: Number(e.target.value) < 0 ? null : Number(e.target.value) })}>
                  <option value={-1}>{t('buyers.file.noOrder')}</option>
                  {Array.from({ length: columns }, (_, c) => <option key={c} value={c}>{columnName(c)}</option>)}
                </select>
              </label>
              <label><input type="checkbox" checked={file.header} onChange={(e) => setFile({ ...file, header: e.target.checked })} />{t('buyers.file.header')}</label>
            </>
          )}
        </div>
      )}

      <label className="ql-buyers__placement">
        {t('buyers.placement')}
        <select value={placement} disabled={!!running} onChange={(e) => setPlacement(e.target.value as BuyerMarkPlacement)}>
          {PLACEMENTS.map((p) => <option key={p} value={p}>{t(`buyers.placement.${p}`)}</option>)}
        </select>
      </label>
      <p className="ql-buyers__preview">{placement === 'hidden' ? t('buyers.preview.hidden') : t('buyers.preview', { line: preview.line })}</p>
      {simplified && <p className="ql-buyers__note">{t('buyers.font')}</p>}
      {shortened && <p className="ql-buyers__note">{t('buyers.long')}</p>}
      {deps.helpUrl?.startsWith('https://') && deps.openUrl && (
        <button type="button" className="ql-buyers__help" onClick={() => deps.openUrl!(deps.helpUrl!)}>{t('buyers.help')}</button>
      )}

      <div role="status" aria-live="polite" className="ql-buyers__status">
        {running ? <p>{t('buyers.making', { done: running.done, total: running.total })}</p> : <p>{t('buyers.count', { count: list.buyers.length })}</p>}
        {list.problems.slice(0, 5).map((p) => <p key={p} className="ql-buyers__error">{p}</p>)}
        {deps.pageCount === 0 && (
          <p className="ql-buyers__error">{t('buyers.noPages')} <button type="button" className="ql-button" onClick={() => { close(); deps.backToPrint(); }}>{t('buyers.backToPrint')}</button></p>
        )}
        {check === 'none' && deps.pageCount > 0 && <p>{t('buyers.none')}</p>}
        {check === 'tooMany' && <p className="ql-buyers__error" role="alert">{t('buyers.tooMany', { max: limits.batchMax })}</p>}
        {check === 'many' && <p className="ql-buyers__note">{t('buyers.many', { count: list.buyers.length })}</p>}
        {error && <p className="ql-buyers__error" role="alert">{error}</p>}
      </div>
    </DialogFrame>
  );
}
