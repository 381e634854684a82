// What a saved picture needs from around the window: whether the active
// chart is shown in the finished look (its editor's own command says so) and
// the brand mark from Settings with its decoded logo.
import type { Core } from '../core-record/core';
import type { ChartTab, PictureLook } from '../documents';
import { finishedDisplay } from '../editor/finished-look';
import type { BrandMark } from '../render';
import { finishedLook } from '../remote-config/readers';
import { decodeInPage, loadLogo, type DecodedLogo } from '../settings-dialog/brand-logo';

export function pictureWiring(core: Core): {
  pictureLook(tab: ChartTab): PictureLook | null;
  brandMark(): Promise<BrandMark | null>;
} {
  let decoded: DecodedLogo | null = null;
  return {
    pictureLook(tab) {
      const shown = core.registry.get('view.finishedLook')?.isChecked?.() === true;
      if (!shown || !tab.doc) return null;
      const redesign = finishedLook(core.remoteConfig.config()).redesign;
      const d = finishedDisplay(tab.doc.pattern, redesign);
      return { edge: d.finishedEdge, drape: d.finishedDrape, stitch: d.finishedStitch, turned: d.finishedTurned, redesign };
    },
    async brandMark() {
      const brand = core.settings.get().brand;
      const { on, ...settings } = brand.watermark;
      if (!on) return null;
      let logo: BrandMark['logo'] = null;
      // A logo the brand names must be drawn as the logo or not at all: an
      // unreadable one skips the mark rather than quietly using the name.
      if (brand.logo && settings.use === 'logo') {
        let unreadable = false;
        decoded = await loadLogo(brand.logo, decoded, {
          decode: decodeInPage,
          readBytes: (root, path) => core.services.storage.readBytes(root, path),
          onUnreadable: () => (unreadable = true),
        });
        if (unreadable || !decoded?.picture) throw new Error('the brand logo could not be read');
        logo = { width: decoded.width, height: decoded.height, picture: decoded.picture };
      }
      return { settings, businessName: brand.businessName, logo };
    },
  };
}
