// Shop pictures joined to the window: the command opens the dialog over the
// active chart. The drawing and saving behind it (print fonts, the finished
// look, the encoders) load with the first use, not at start-up; a failed load
// is logged and the next use tries again.
import type { Core } from '../core-record/core';
import type { CommandRecord } from '../commands/types';
import { loadFailure } from '../core/load-once';
import { activeChart, type ChartTab } from '../documents';

export function shopWiring(core: Core): () => void {
  let open: ((tab: ChartTab) => void) | null = null;
  const command: CommandRecord = {
    id: 'file.shopPictures',
    labelKey: 'cmd.shopPictures',
    group: 'file',
    isEnabled: () => activeChart(core.documents) !== null,
    disabledReasonKey: () => (activeChart(core.documents) ? null : 'shell.disabled.noChart'),
    run: async () => {
      if (!activeChart(core.documents)?.doc) return;
      try {
        open ??= (await import('./shop-open')).shopOpener(core);
      } catch (error) {
        core.log.error('shop.loadFailed', loadFailure(error));
        return;
      }
      // The chart may have closed while the chunk loaded.
      const tab = activeChart(core.documents);
      if (tab?.doc) open(tab);
    },
  };
  return core.registry.register([command]);
}
