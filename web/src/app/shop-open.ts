// The shop pictures dialog over a chart: its preview and its save draw with the
// print fonts, the chart's finished look and the brand from Settings. A chunk of
// its own (with the print area's drawing behind it), loaded by the command.
import type { Core } from '../core-record/core';
import { folderOf, saveShopPictures, shopPictureList, shopSavedText, ShopPicturesError, type ChartTab } from '../documents';
import { encodePng } from '../format';
import { createPrintFontSet, type PrintFontSet } from '../print';
import {
  drawShopPicture, SHOP_PICTURES_DIALOG, type ShopChoice, type ShopDialogDeps, type ShopDrawInput, type ShopPictureKind,
} from '../print/shop';
import { encodePicture, jpegQuality, type BrandMark, type CanvasLike } from '../render';
import { pictureExportQuality, shopPictureSettings } from '../remote-config/readers';
import { decodeInPage, loadLogo, type DecodedLogo } from '../settings-dialog/brand-logo';
import { pictureWiring } from './picture-wiring';

const breathe = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** Answers the function that opens the dialog over a chart tab; one font set and logo serve every opening. */
export function shopOpener(core: Core, fonts: PrintFontSet = createPrintFontSet((url) => fetch(url))): (tab: ChartTab) => void {
  const pictures = pictureWiring(core);
  let logo: DecodedLogo | null = null;

  /** The cover's brand: the logo when it can be read, else the business name. */
  async function coverBrand(): Promise<ShopDrawInput['brand']> {
    const brand = core.settings.get().brand;
    logo = await loadLogo(brand.logo, logo, {
      decode: decodeInPage,
      readBytes: (root, path) => core.services.storage.readBytes(root, path),
      onUnreadable: () => core.log.warn('chart.picture.watermark.skipped', { message: 'the brand logo could not be read' }),
    });
    const picture = logo?.picture ? { width: logo.width, height: logo.height, picture: logo.picture } : null;
    return picture || brand.businessName.trim() ? { logo: picture, name: brand.businessName } : null;
  }

  async function watermark(): Promise<BrandMark | null> {
    try {
      return await pictures.brandMark();
    } catch (err) {
      core.log.warn('chart.picture.watermark.skipped', { message: err instanceof Error ? err.message.slice(0, 120) : 'unknown' });
      return null;
    }
  }

  async function drawInput(tab: ChartTab, choice: ShopChoice): Promise<ShopDrawInput> {
    const pattern = tab.doc!.pattern;
    const look = pictures.pictureLook(tab);
    const settings = shopPictureSettings(core.remoteConfig.config());
    return {
      pattern, title: pattern.meta.title.trim() || tab.name, fonts: await fonts.load(), t: core.t,
      background: choice.background,
      listing: {
        titleOnCover: choice.titleOnCover, caption: choice.caption, peekPercent: choice.peekPercent, peekCentre: null,
        closeupCells: settings.closeupCells, closeupCentre: null,
      },
      ...(look ? { look: { edge: look.edge, drape: look.drape, stitch: look.stitch, turned: look.turned } } : {}),
      brand: await coverBrand(),
      watermark: await watermark(),
    };
  }

  const rgbaOf = (canvas: CanvasLike, width: number, height: number) =>
    (canvas.getContext('2d') as unknown as CanvasRenderingContext2D).getImageData(0, 0, width, height).data;

  function open(tab: ChartTab): void {
    const config = core.remoteConfig.config();
    const settings = shopPictureSettings(config);
    const deps: ShopDialogDeps = {
      sizes: settings.sizes, kinds: settings.pictures, peekPercent: settings.peekPercent,
      async preview(kind: ShopPictureKind, width, height, choice) {
        if (!tab.doc) return null;
        return drawShopPicture(kind, width, height, await drawInput(tab, choice)).canvas;
      },
      async save(choice, hooks) {
        if (!tab.doc) return false;
        const list = shopPictureList(tab.doc.pattern.meta.title.trim() || tab.name, choice.kinds, choice.sizes, choice.format);
        const canvases = new Map<object, CanvasLike>();
        try {
          const input = await drawInput(tab, choice);
          const saved = await saveShopPictures(list, {
            files: core.services.files, t: core.t, format: choice.format,
            quality: jpegQuality(pictureExportQuality(config)), jpegMaxBytes: settings.jpegMaxBytes,
            defaultFolder: tab.path ? folderOf(tab.path) : null,
            async draw(picture, width, height) {
              const drawn = drawShopPicture(picture.kind, width, height, input);
              const result = { width, height, rgba: rgbaOf(drawn.canvas, width, height), downscaled: drawn.downscaled };
              // Pictures are made one at a time: only the latest canvas is kept for its JPEG tries.
              canvases.clear();
              if (choice.format === 'jpeg') canvases.set(result, drawn.canvas);
              return result;
            },
            encodePng: (drawn) => encodePng(drawn.width, drawn.height, drawn.rgba),
            encodeJpeg: async (drawn, quality) => new Uint8Array(await (await encodePicture(canvases.get(drawn)!, 'jpeg', quality)).arrayBuffer()),
            confirmReplace: hooks.confirmReplace,
            onProgress: hooks.onProgress,
            breathe,
          });
          if (!saved) return false;
          const folder = saved.folder;
          void core.overlays.showToast({
            message: shopSavedText(saved, settings.jpegMaxBytes, core.t), kind: 'success',
            ...(core.services.platform.runtime === 'desktop'
              ? { action: { label: core.t('shop.showFolder'), run: () => void core.services.files.reveal(folder).catch(() => undefined) } } : {}),
          });
          core.log.info('shop.saved', { count: saved.count, format: choice.format, lowered: saved.lowered, downscaled: saved.downscaled });
          return true;
        } catch (err) {
          core.log.warn('shop.save.failed', { message: err instanceof Error ? err.message.slice(0, 120) : 'unknown' });
          void core.overlays.showToast({ message: err instanceof ShopPicturesError ? err.message : core.t('shop.failed'), kind: 'error' });
          return false;
        }
      },
    };
    core.overlays.openDialog({ kind: SHOP_PICTURES_DIALOG, deps });
  }

  return open;
}
