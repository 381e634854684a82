// Print / Export's picture and shop actions joined to the window: the chart
// (or its finished look, when the tab shows it) saved as one picture with the
// brand's mark, and the shop pictures command opened over the dialog.
import type { Core } from '../core-record/core';
import type { ChartTab } from '../documents';
import { ExportExtensionError } from '../services/errors';
import type { PictureExported } from '../print/picture-export';
import type { PrintDialogDeps } from '../print/dialog';
import { pictureExportQuality } from '../remote-config/readers';
import { folderOf } from '../documents';
import { pictureWiring } from './picture-wiring';

const baseName = (path: string) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);

export function pictureExports(core: Core, tab: ChartTab): NonNullable<PrintDialogDeps['exports']> {
  const pictures = pictureWiring(core);
  return {
    async picture(input, format) {
      let watermark = null;
      try {
        watermark = await pictures.brandMark();
      } catch (err) {
        core.log.warn('chart.picture.watermark.skipped', { message: err instanceof Error ? err.message.slice(0, 120) : 'unknown' });
      }
      const options = {
        format, quality: pictureExportQuality(core.remoteConfig.config()), watermark,
        fileName: tab.name, folder: tab.path ? folderOf(tab.path) : null,
      };
      const look = pictures.pictureLook(tab);
      let saved: PictureExported | null;
      try {
        // Part of the print area's chunk, which Print / Export has already loaded.
        const { exportChartPicture, exportFinishedPicture } = await import('../print/picture-export');
        saved = look
          ? await exportFinishedPicture(input, { edge: look.edge, drape: look.drape, stitch: look.stitch, turned: look.turned, behind: null }, core.services.files, core.t, options)
          : await exportChartPicture(input, core.services.files, core.t, options);
      } catch (err) {
        if (err instanceof ExportExtensionError) {
          void core.overlays.showToast({ message: core.t('exports.wrongExtension', { ext: String(err.expected) }), kind: 'error' });
          return;
        }
        core.log.warn('print.picture.failed', { message: err instanceof Error ? err.message.slice(0, 120) : 'unknown' });
        void core.overlays.showToast({ message: core.t('print.picture.failed'), kind: 'error' });
        return;
      }
      if (!saved) return;
      const path = saved.path;
      void core.overlays.showToast({
        message: core.t(look ? 'exports.picture.savedFinished' : 'print.picture.saved', { name: baseName(path) }), kind: 'success',
        ...(core.services.platform.runtime === 'desktop'
          ? { action: { label: core.t('exports.show'), run: () => void core.services.files.reveal(path).catch(() => undefined) } } : {}),
      });
      core.log.info('print.picture.saved', { format: saved.format, downscaled: saved.downscaled, mark: saved.mark ?? 'none', finished: look !== null });
    },
    shopPictures: () => void core.registry.get('file.shopPictures')?.run(),
  };
}
