// The PDF reader tab: one page at a time with zoom and fit, the maker's place
// and marks kept in the progress store, and the failures by their reason.
import { useEffect, useRef, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import type { Core } from '../core-record/core';
import type { PdfTab } from '../documents/tabs';
import { closePdf, openPdfDocument, PdfOpenError, renderPage, type OpenedPdf } from '../pdf';
import { progressStore, ProgressTracker } from '../progress';
import { pageForKey, readerScale, readerStepLabels, START_ZOOM, ZOOM_STEPS, type Fit } from './reader-view';

type Load = { kind: 'loading' } | { kind: 'ready'; pdf: OpenedPdf; tracker: ProgressTracker } | { kind: 'failed'; reason: string };

export interface PdfReaderProps { core: Core; tab: PdfTab; active: boolean }

const isTextField = (e: EventTarget | null) => e instanceof HTMLElement && (e.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(e.tagName));

export function PdfReader({ core, tab, active }: PdfReaderProps) {
  const { t } = core;
  const [load, setLoad] = useState<Load>({ kind: 'loading' });
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let live = true;
    let opened: OpenedPdf | null = null;
    setLoad({ kind: 'loading' });
    void (async () => {
      let bytes: Uint8Array;
      try {
        bytes = await core.services.files.read(tab.path);
      } catch (error) {
        core.log.warn('pdf.read.failed', { error: String(error).slice(0, 120) });
        if (live) setLoad({ kind: 'failed', reason: 'missing' });
        return;
      }
      try {
        opened = await openPdfDocument(bytes);
      } catch (error) {
        const reason = error instanceof PdfOpenError ? error.reason : 'unexpected';
        core.log.warn('pdf.open.failed', { reason });
        if (live) setLoad({ kind: 'failed', reason });
        return;
      }
      if (!live) {
        closePdf(opened);
        return;
      }
      const store = progressStore(core.services, core.log);
      await store.load().catch(() => undefined);
      if (!live) return;
      const tracker = new ProgressTracker(store, { kind: 'pdf', key: tab.path, name: tab.name }, 'pages', opened.pages, Date.now, readerStepLabels(t));
      const current = tracker.record.current ?? 0;
      if (current > 0) void core.overlays.showToast({ message: t('reader.resumed', { page: current + 1 }) });
      setLoad({ kind: 'ready', pdf: opened, tracker });
    })();
    return () => {
      live = false;
      if (opened) closePdf(opened);
    };
  }, [core, tab.path, tab.name, attempt, t]);

  return (
    <section className="ql-reader" hidden={!active} aria-label={tab.name}>
      {load.kind === 'loading' && <p className="ql-reader__message" aria-live="polite">{t('reader.loading', { name: tab.name })}</p>}
      {load.kind === 'failed' && (
        <div role="alert" className="ql-reader__message">
          <p>{t(`reader.error.${load.reason}`)}</p>
          <button type="button" onClick={() => setAttempt((n) => n + 1)}>{t('reader.retry')}</button>
        </div>
      )}
      {load.kind === 'ready' && <ReaderPages core={core} tab={tab} pdf={load.pdf} tracker={load.tracker} active={active} />}
    </section>
  );
}

function ReaderPages({ core, tab, pdf, tracker, active }: { core: Core; tab: PdfTab; pdf: OpenedPdf; tracker: ProgressTracker; active: boolean }) {
  const { t } = core;
  const record = useSyncExternalStore((l) => tracker.subscribe(l), () => tracker.record);
  const [fit, setFit] = useState<Fit>('width');
  const [zoomAt, setZoomAt] = useState(START_ZOOM);
  const [stage, setStage] = useState({ width: 800, height: 600 });
  const [pageFailed, setPageFailed] = useState(false);
  const stageRef = useRef<HTMLDivElement | null>(null);
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const page = Math.min(pdf.pages - 1, record.current ?? 0);
  const done = record.done.includes(page);

  useEffect(() => {
    const el = stageRef.current;
    if (!el) return;
    const measure = () => setStage({ width: el.clientWidth || 800, height: el.clientHeight || 600 });
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  // One draw at a time: a newer draw cancels the one in flight, and a late answer is dropped.
  useEffect(() => {
    const canvas = canvasRef.current;
    if (!active || !canvas) return;
    let live = true;
    let cancel: (() => void) | null = null;
    setPageFailed(false);
    void (async () => {
      try {
        const p = await pdf.doc.getPage(page + 1);
        if (!live) return;
        const size = p.getViewport({ scale: 1 });
        const drawing = renderPage(p, canvas, { scale: readerScale(stage, size, fit, zoomAt), dpr: window.devicePixelRatio || 1 });
        cancel = drawing.cancel;
        await drawing.done;
      } catch (error) {
        if (!live || (error as { name?: string } | null)?.name === 'RenderingCancelledException') return;
        core.log.warn('pdf.page.failed', { page: page + 1, error: String(error).slice(0, 120) });
        setPageFailed(true);
      }
    })();
    return () => {
      live = false;
      cancel?.();
    };
  }, [active, pdf, page, stage, fit, zoomAt, core]);

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (isTextField(e.target)) return;
    const mod = e.ctrlKey || e.metaKey;
    if (mod && e.key.toLowerCase() === 'z') {
      e.preventDefault();
      if (e.shiftKey) tracker.redo();
      else tracker.undo();
      return;
    }
    if (mod && e.key.toLowerCase() === 'y') {
      e.preventDefault();
      tracker.redo();
      return;
    }
    const to = pageForKey(e.key, page, pdf.pages);
    if (to === null || mod) return;
    e.preventDefault();
    tracker.goTo(to);
  };

  const startOver = () => {
    const count = tracker.reset();
    if (count === null) return;
    void core.overlays.showToast({ message: t('reader.startedOver', { count }), action: { label: t('toast.undo'), run: () => tracker.undo() } });
  };
  const total = pdf.pages;
  const percent = Math.round((record.done.length / total) * 100);
  const allDone = record.done.length === total;

  return (
    <div className="ql-reader__body" onKeyDown={onKeyDown}>
      <div className="ql-reader__bar" role="toolbar" aria-label={tab.name}>
        <button type="button" aria-label={t('reader.page.prev')} disabled={page === 0} onClick={() => tracker.goTo(page - 1)}>‹</button>
        <span>{t('reader.page.label', { page: page + 1, total })}</span>
        <button type="button" aria-label={t('reader.page.next')} disabled={page >= total - 1} onClick={() => tracker.goTo(page + 1)}>›</button>
        <button type="button" aria-label={t('reader.zoomOut')} disabled={zoomAt === 0} onClick={() => setZoomAt((z) => z - 1)}>−</button>
        <output>{t('reader.zoom.value', { percent: Math.round(ZOOM_STEPS[zoomAt]! * 100) })}</output>
        <button type="button" aria-label={t('reader.zoomIn')} disabled={zoomAt === ZOOM_STEPS.length - 1} onClick={() => setZoomAt((z) => z + 1)}>+</button>
        <button type="button" aria-pressed={fit === 'width'} onClick={() => setFit('width')}>{t('reader.zoom.fitWidth')}</button>
        <button type="button" aria-pressed={fit === 'page'} onClick={() => setFit('page')}>{t('reader.zoom.fitPage')}</button>
        <button type="button" aria-pressed={done} onClick={() => tracker.mark(page, !done)}>{t(done ? 'reader.markPage.undo' : 'reader.markPage')}</button>
      </div>
      <div ref={stageRef} className="ql-reader__stage" tabIndex={0} aria-label={t('reader.page.alt', { page: page + 1, total, name: tab.name })}>
        <canvas ref={canvasRef} role="img" aria-label={t('reader.page.alt', { page: page + 1, total, name: tab.name })} />
        {done && <span className="ql-reader__stamp">{t('reader.pageDone')}</span>}
        {pageFailed && <p role="alert" className="ql-reader__message">{t('reader.error.page')}</p>}
      </div>
      <div className="ql-reader__track" role="group" aria-label={t('reader.pagesUnit')}>
        <span>{t('sa.progress', { page: record.done.length, total, percent })}</span>
        <button type="button" onClick={() => tracker.back()}>{t('sa.back')}</button>
        <button type="button" onClick={() => tracker.next()}>{t(allDone ? 'sa.done' : 'progress.next.pages')}</button>
        <button type="button" onClick={startOver}>{t('progress.startOver')}</button>
      </div>
    </div>
  );
}
