/** The document manager's hook for PDFs picked in the Open picker: they are brought in as charts. */
import type { CommandRecord } from '../commands';
import type { Core } from '../core-record/core';
import { readWithinLimit, type ChartSource } from './sources';

export const CHART_PHOTO_OPEN_EXTENSIONS: readonly string[] = ['pdf'];

export function chartPhotoOpenHooks(core: Core, slot: { put(source: ChartSource): void }) {
  return {
    importChartPhotoExtensions: CHART_PHOTO_OPEN_EXTENSIONS,
    importChartPhoto(path: string, name: string): void {
      const toast = (message: string, kind?: 'error') => void core.overlays.showToast({ message, ...(kind ? { kind } : {}) });
      void readWithinLimit({ t: core.t, toast, files: core.services.files }, { path, name }).then((source) => {
        if (!source) return;
        slot.put({ ...source, kind: 'pdf' });
        core.documents.openStartTab();
        core.overlays.setStartIntent('chartPhoto');
      });
    },
  };
}

/** "Open a pattern PDF…": asks for a PDF and opens it in a reader tab, or brings the tab of that file forward. */
export function openPdfCommand(core: Pick<Core, 't' | 'documents' | 'services'>): CommandRecord {
  return {
    id: 'file.openPdf',
    labelKey: 'reader.open',
    group: 'file',
    icon: 'file-text',
    keywords: ['pdf', 'pattern', 'read'],
    run: async () => {
      const { files } = core.services;
      const options = { title: core.t('reader.open.title'), filterName: core.t('reader.fileFilter.pdf'), extensions: ['pdf'], allFilesName: core.t('shell.fileFilter.all') };
      const picked = files.pickFile ? await files.pickFile(options) : await files.pickImage(options);
      if (picked) core.documents.openPdf(picked.path, picked.name);
    },
  };
}
