/** The document manager's hook for PDFs picked in the Open picker: they are brought in as charts. */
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
