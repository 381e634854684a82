// The "Check a leaked copy" dialog: choose a PDF or a picture, read the
// marks it still carries, and name the copy from the copies log.
import { useRef, useState, type DragEvent } from 'react';
import './buyers.css';
import { DialogFrame, useOverlayContext, type DialogViewProps } from '../../overlays';
import type { FilesService } from '../../services/files';
import type { PersonFileLog, PersonFileStorage } from '../../storage/person-file';
import { readCopiesLog } from './copies-log';
import { MAX_CHECKED_PDF_BYTES } from './find-in-pdf';
import { decodeGreyPicture } from './find-in-pictures';
import { checkLeakedFile, leakReport, type LeakReport } from './leak-check';

import { LEAK_CHECK_DIALOG } from './dialog-kinds';

export { LEAK_CHECK_DIALOG };

export interface LeakCheckDeps {
  files: Pick<FilesService, 'pickFile' | 'read' | 'stat'>;
  storage: PersonFileStorage;
  locale: string;
  copyText(text: string): Promise<boolean>;
  log: PersonFileLog;
}

export const LEAK_FILE_EXTENSIONS = ['pdf', 'png', 'jpg', 'jpeg', 'webp', 'bmp'];

type State = { kind: 'idle' } | { kind: 'checking'; name: string } | { kind: 'done'; name: string; report: LeakReport };

export function LeakCheckDialog({ close, deps }: DialogViewProps & { deps: LeakCheckDeps }) {
  const { t, overlays } = useOverlayContext();
  const [state, setState] = useState<State>({ kind: 'idle' });
  const run = useRef(0);

  /** Checks one file's bytes, read only when the file is within the size the check reads. */
  const checkFile = async (name: string, size: () => Promise<number>, read: () => Promise<Uint8Array>) => {
    const mine = ++run.current;
    setState({ kind: 'checking', name });
    let bytes: Uint8Array | null = null;
    try {
      if ((await size()) <= MAX_CHECKED_PDF_BYTES) bytes = await read();
    } catch {
      bytes = null;
    }
    const checked = bytes
      ? await checkLeakedFile(bytes, decodeGreyPicture)
      : { source: 'picture' as const, result: { status: 'unreadable' as const, mark: null, copyId: null, findings: [], placedCount: 0, grid: null } };
    const log = await readCopiesLog(deps.storage, { log: deps.log }).catch(() => []);
    const report = leakReport(checked, log, t, deps.locale);
    if (mine !== run.current) return;
    deps.log.info('leak.checked', {
      status: checked.result.status, source: checked.source, carriers: checked.result.findings.map((f) => f.carrier).join(','), inLog: report.logged !== null,
    });
    setState({ kind: 'done', name, report });
    overlays.announce(report.lines.join(' '));
  };

  const check = async () => {
    const picked = await deps.files.pickFile({ title: t('leak.title'), filterName: t('leak.fileFilter'), extensions: LEAK_FILE_EXTENSIONS, allFilesName: t('leak.allFiles') }).catch(() => null);
    if (!picked) return;
    await checkFile(picked.name, async () => (await deps.files.stat(picked.path))?.size ?? 0, () => deps.files.read(picked.path));
  };

  // A file dropped on the dialog is checked as a chosen one; its size is known before it is read.
  const onDrop = (e: DragEvent) => {
    const file = e.dataTransfer?.files?.[0];
    if (!file) return;
    e.preventDefault();
    if (state.kind === 'checking') return;
    void checkFile(file.name, async () => file.size, async () => new Uint8Array(await file.arrayBuffer()));
  };
  const onDragOver = (e: DragEvent) => {
    if (e.dataTransfer?.types.includes('Files')) e.preventDefault();
  };

  const copy = async () => {
    if (state.kind !== 'done') return;
    if (await deps.copyText(state.report.copyText).catch(() => false)) overlays.showToast({ message: t('leak.copied'), kind: 'info' });
  };

  return (
    <DialogFrame
      kind={LEAK_CHECK_DIALOG}
      title={t('leak.title')}
      description={t('leak.intro')}
      onClose={close}
      startButtons={state.kind === 'done' ? <button type="button" className="ql-button" onClick={() => void copy()}>{t('leak.copy')}</button> : undefined}
      buttons={
        <>
          <button type="button" className="ql-button ql-button--primary" data-autofocus disabled={state.kind === 'checking'} onClick={() => void check()}>
            {t('leak.choose')}
          </button>
          <button type="button" className="ql-button" onClick={close}>{t('leak.close')}</button>
        </>
      }
    >
      <div className="ql-leak-check" role="status" aria-live="polite" onDrop={onDrop} onDragOver={onDragOver} data-leak-drop>
        {state.kind === 'idle' && <p className="ql-leak-check__drop">{t('leak.drop')}</p>}
        {state.kind === 'checking' && <p>{t('leak.checking', { name: state.name })}</p>}
        {state.kind === 'done' && (
          <>
            <h3 className="ql-leak-check__file">{t('leak.checked', { name: state.name })}</h3>
            {state.report.lines.map((line, i) => <p key={i}>{line}</p>)}
          </>
        )}
      </div>
    </DialogFrame>
  );
}
