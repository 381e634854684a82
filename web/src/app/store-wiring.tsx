// The store dialog joined to the window: its command, and what its pages
// reach beyond the store (blank charts, the pattern maker, the clip art, the
// browser, the user's crochet terms). The pages and what they start load with
// the dialog, not at start-up.
import { activeChart } from '../documents';
import type { Core } from '../core-record/core';
import { WEB_HOST } from '../help';
import { storeGraphicsEnabled } from '../remote-config/readers';
import { PATTERN_MAKER_INTENT } from '../start/steps';
import type { StoreArea } from '../store';
import { storeCommands } from '../store/pages/commands';
import { STORE_DIALOG, type StorePagesDeps } from '../store/pages/deps';
import { loadEditorStrings } from '../strings';
import { onDemand } from '../core-record/on-demand';

const listingStart = () => import('../start/templates/listing-start');
// Its garment names and blurbs are in the editor's table (the pattern maker's texts): it waits for it.
const LegacyStore = onDemand('legacyStore', () => Promise.all([import('../start/templates/LegacyStore'), loadEditorStrings()]).then(([m]) => m.LegacyStore));

export function storeWiring(core: Core): () => void {
  if (!core.store) return () => undefined;
  // The store area is read when the dialog opens, so the dialog always shows the window's current one.
  const deps = (store: StoreArea): StorePagesDeps => {
    const readDetail = (id: string) => store.catalogue.read('detail', id);
    return {
      t: core.t,
      catalogue: store.catalogue,
      actions: store.actions,
      graphics: store.graphics,
      graphicsEnabled: storeGraphicsEnabled(core.remoteConfig.config()),
      mediaBase: `https://${WEB_HOST}`,
      webHost: `https://${WEB_HOST}`,
      terms: core.settings.get().editor.terms,
      openUrl: (url) => void core.services.shell.openUrl(url),
      startBlank: async (listingId, shapeId, sizeId, stitch) =>
        (await listingStart()).startListingBlank({ t: core.t, settings: core.settings, documents: core.documents, readDetail }, listingId, shapeId, sizeId, stitch),
      makeIt: async (listingId) =>
        (await listingStart()).makeItInPatternMaker(
          {
            readDetail,
            openPatternMaker: (card) => {
              core.documents.openStartTab();
              core.overlays.setStartIntent(`${PATTERN_MAKER_INTENT}:${card}`);
            },
          },
          listingId,
        ),
      useInClipArt: () => {
        if (activeChart(core.documents) === null) return false;
        void core.registry.execute('edit.clipArt', { source: 'packs' });
        return true;
      },
      legacy: (close) => (
        <LegacyStore core={core} close={close} />
      ),
    };
  };
  return core.registry.register(
    storeCommands((opening) => {
      if (core.store) core.overlays.openDialog({ kind: STORE_DIALOG, deps: deps(core.store), opening });
    }),
  );
}
