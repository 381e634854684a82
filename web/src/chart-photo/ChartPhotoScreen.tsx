// The bring-in flow's screen in the start tab: its header with the steps,
// the loading and error views, and the Pages, Grid, Key and Check steps.
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import type { Core } from '../core-record/core';
import { decodePhoto, photoDecodeMessage } from '../photo';
import { closePdf, listPages, openPdfDocument, renderPageForReading, type OpenedPdf } from '../pdf';
import type { OcrService } from '../services/ocr';
import { yarnLibrary } from '../yarn';
import { CheckStep } from './CheckStep';
import { displayCopy } from './display';
import { ChartPhotoFlow, type FlowConfig, type FlowDeps, type Step } from './flow';
import { GridStep } from './GridStep';
import { KeyStep } from './KeyStep';
import { PagesStep } from './PagesStep';
import { chartReadClient } from './read-client';
import { pickChartSource, type ChartSource } from './sources';
import './chart-photo.css';

export const PHOTO_WORK_SIZE = 3600;

export interface ChartPhotoScreenProps {
  core: Core;
  tabId: string;
  /** The source handed over, or null to ask for a file. */
  source: ChartSource | null;
  onHome(): void;
  /** Tests hand in their own parts. */
  flowDeps?: Partial<FlowDeps>;
}

const DEFAULT_CONFIG: FlowConfig = { gridConfirmBelow: 0.67, symbolPhoto: true, hardToReadShare: 0.12, ocr: true };

export function chartImportConfig(core: Pick<Core, 'remoteConfig'>): FlowConfig {
  const record = (core.remoteConfig.config() as { chartImport?: Partial<FlowConfig> }).chartImport;
  return { ...DEFAULT_CONFIG, ...record };
}

function flowDepsOf(core: Core): FlowDeps {
  const ocr = (core.services as { ocr?: OcrService }).ocr;
  return {
    t: core.t,
    toast: (message, kind) => void core.overlays.showToast({ message, ...(kind ? { kind } : {}) }),
    reader: chartReadClient(),
    config: () => chartImportConfig(core),
    decodePhoto: async (bytes, name) => {
      const photo = await decodePhoto(bytes, name, { workMaxSide: PHOTO_WORK_SIZE });
      return { width: photo.image.width, height: photo.image.height, data: photo.image.data, display: photo.display as CanvasImageSource };
    },
    photoMessage: (error) => photoDecodeMessage(core.t, error, core.platform),
    openPdf: (bytes) => openPdfDocument(bytes),
    listPages: (document, signal) => listPages(document, undefined, signal),
    renderPage: async (document: OpenedPdf, index, kind) => renderPageForReading(await document.doc.getPage(index + 1), kind),
    displayCopy,
    closePdf,
    readTextCrop: (crop) => (ocr ? ocr.readTextCrop(crop) : Promise.resolve(null)),
    lastCraft: () => core.settings.get().lastCraft,
  };
}

const STEPS: readonly Step[] = ['pages', 'grid', 'key', 'check'];

export function ChartPhotoScreen({ core, tabId, source, onHome, flowDeps }: ChartPhotoScreenProps) {
  const { t } = core;
  const [flow] = useState(() => new ChartPhotoFlow({ ...flowDepsOf(core), ...flowDeps }));
  const state = useSyncExternalStore(flow.subscribe, flow.getSnapshot);
  const heading = useRef<HTMLHeadingElement | null>(null);
  const config = chartImportConfig(core);
  const files = core.services.files;

  const chooseAnother = async () => {
    const picked = await pickChartSource({ t, toast: (message, kind) => void core.overlays.showToast({ message, ...(kind ? { kind } : {}) }), files });
    if (picked) void flow.open(picked);
    return picked;
  };

  useEffect(() => {
    if (source) void flow.open(source);
    else void chooseAnother().then((picked) => { if (!picked) onHome(); });
    return () => flow.close();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [flow]);

  useEffect(() => {
    if (!core.overlays.isDialogOpen()) heading.current?.focus();
  }, [state.step, core]);

  const open = async () => {
    const made = await flow.finish(
      async (chart) => {
        const snapshot = core.documents.getSnapshot();
        const replace = snapshot.activeId === tabId ? tabId : undefined;
        const id = await core.documents.createChart({ pattern: chart.pattern, baseName: chart.title, numbered: false, initialCommand: (doc) => doc.execute(chart.command) }, replace);
        if (!id) return false;
        core.documents.setNotice(id, chart.notice);
        return true;
      },
      { untitled: t('chartPhoto.untitled'), editLabel: t('history.chartPhoto') },
      core.settings.get().editor.units,
    );
    if (made && state.draft) core.settings.update((s) => ({ ...s, lastCraft: state.draft!.craft }));
  };

  const steps = STEPS.filter((s) => s !== 'pages' || state.source?.kind === 'pdf');
  const currentAt = steps.indexOf(state.step);
  let body;
  if (state.load.kind === 'loading') body = <p aria-live="polite">{t('chartPhoto.loading')}</p>;
  else if (state.load.kind === 'error') {
    body = (
      <div role="alert" className="ql-chartphoto__error">
        <p>{state.load.message}</p>
        <button type="button" onClick={() => void chooseAnother()}>{t('chartPhoto.chooseAnother')}</button>
        <button type="button" onClick={onHome}>{t('action.back')}</button>
      </div>
    );
  } else if (state.step === 'pages' && state.load.kind === 'pdf') body = <PagesStep flow={flow} state={state} pages={state.load.pages} t={t} />;
  else if (state.step === 'grid') body = <GridStep flow={flow} state={state} t={t} config={config} onChooseAnother={() => void chooseAnother()} />;
  else if (state.step === 'key' && state.draft) body = <KeyStep flow={flow} draft={state.draft} t={t} config={config} lines={() => yarnLibrary().lines} />;
  else if (state.step === 'check' && state.draft) {
    body = <CheckStep flow={flow} draft={state.draft} t={t} config={config} making={state.making} photo={state.frame?.display ? { display: state.frame.display, width: state.frame.width, height: state.frame.height } : null} onOpen={() => void open()} />;
  }

  return (
    <div className="ql-chartphoto">
      <header className="ql-chartphoto__header">
        <button type="button" onClick={onHome}>{t('action.back')}</button>
        <h1 ref={heading} tabIndex={-1}>{t('chartPhoto.title')}</h1>
        <ol className="ql-chartphoto__steps">
          {steps.map((s, i) => {
            const word = i < currentAt ? 'done' : i === currentAt ? 'current' : 'todo';
            return (
              <li key={s} data-state={word} aria-current={i === currentAt ? 'step' : undefined} aria-label={t(`chartPhoto.step.${word}`, { step: t(`chartPhoto.step.${s}`) })}>
                {t(`chartPhoto.step.${s}`)}
              </li>
            );
          })}
        </ol>
      </header>
      <main className="ql-chartphoto__body">{body}</main>
      <p className="ql-chartphoto__rights">{t('chartPhoto.rights')}</p>
    </div>
  );
}
