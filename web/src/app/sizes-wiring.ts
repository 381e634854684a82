// Make other sizes: the command opens the sizes dialog over the active chart,
// with the presets the settings name worked out for its gauge; the dialog's
// choice is rescaled and saved into one folder. The yarn presets and the making of sizes (the
// chart core's rescaling) load with the first use, not at start-up; a failed load is logged
// and the next use tries again.
import type { Core } from '../core-record/core';
import { activeChart, folderOf, OTHER_SIZES_DIALOG, type OtherSizesDeps } from '../documents';
import type { CommandRecord } from '../commands/types';
import { loadFailure } from '../core/load-once';
import { multiSizeDetailWarn } from '../remote-config/readers';

export function sizesWiring(core: Core): () => void {
  const command: CommandRecord = {
    id: 'chart.otherSizes',
    labelKey: 'cmd.otherSizes',
    group: 'file',
    isEnabled: () => activeChart(core.documents) !== null,
    disabledReasonKey: () => (activeChart(core.documents) ? null : 'shell.disabled.noChart'),
    run: async () => {
      if (!activeChart(core.documents)?.doc) return;
      let presets: typeof import('../yarn').BLANKET_PRESETS;
      let sizes: typeof import('../documents/other-sizes');
      try {
        [presets, sizes] = await Promise.all([import('../yarn').then((m) => m.BLANKET_PRESETS), import('../documents/other-sizes')]);
      } catch (error) {
        core.log.error('sizes.loadFailed', loadFailure(error));
        return;
      }
      const { saveSizes, sizeChoices, sizedCharts, SizesError } = sizes;
      // The chart may have closed while the presets loaded.
      const tab = activeChart(core.documents);
      const pattern = tab?.doc?.pattern;
      if (!tab || !pattern) return;
      const config = core.remoteConfig.config();
      const { presetIds, maxCols, maxRows } = config.flags.multiSize;
      const deps: OtherSizesDeps = {
        choices: sizeChoices(pattern, presets, presetIds, { maxCols, maxRows }),
        async make(choices, onProgress) {
          try {
            const charts = sizedCharts(pattern, pattern.meta.title.trim() || tab.name, choices, core.t, multiSizeDetailWarn(config));
            const paths = await saveSizes(charts, {
              files: core.services.files, t: core.t, defaultFolder: tab.path ? folderOf(tab.path) : null, onProgress,
            });
            if (paths) core.log.info('sizes.made', { count: paths.length });
            return paths;
          } catch (err) {
            core.log.warn('sizes.failed', { message: err instanceof Error ? err.message.slice(0, 120) : 'unknown' });
            void core.overlays.showToast({ message: err instanceof SizesError ? err.message : core.t('sizes.failed'), kind: 'error' });
            return null;
          }
        },
        open: (path) => void core.documents.openPath(path),
      };
      core.overlays.openDialog({ kind: OTHER_SIZES_DIALOG, deps });
    },
  };
  return core.registry.register([command]);
}
