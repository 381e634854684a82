// The store pages from the keyboard alone: the command palette opens the
// store, a tag search finds a pattern, its page takes a size and "Download
// pattern" shows progress until Cancel; the earlier template store stands in
// while the service has no catalogue, and its premium template's Make it
// opens the pattern maker; and the clip art's "My packs" is walked with the
// arrows and a logo goes on the chart with the words typed for it. The catalogue is
// signed here with a test key the page's stand-in store area is given.
import { createHash, createPrivateKey, createPublicKey, sign } from 'node:crypto';

const b64u = (text) => Buffer.from(text).toString('base64url');
const privateKey = createPrivateKey({
  key: Buffer.concat([Buffer.from('302e020100300506032b657004220420', 'hex'), Buffer.alloc(32, 21)]),
  format: 'der',
  type: 'pkcs8',
});
const publicRaw = createPublicKey(privateKey).export({ format: 'der', type: 'spki' }).subarray(-32);
const kid = createHash('sha256').update(publicRaw).digest('base64url').slice(0, 12);
const signed = (payload, typ) => {
  const input = `${b64u(JSON.stringify({ alg: 'EdDSA', kid, typ }))}.${b64u(JSON.stringify(payload))}`;
  return JSON.stringify({ document: `${input}.${sign(null, Buffer.from(input), privateKey).toString('base64url')}` });
};
const base = {
  category: 'blanket', provenance: 'first_party', version: 1, contentSchema: 1, saleState: 'available', downloadState: 'available',
  requirements: { minAppVersion: '0.0.1', capabilities: [], platforms: ['linux'] },
};
const listings = [
  { ...base, id: 'rose', kind: 'pattern_file', name: 'Rose blanket', tags: ['flowers'],
    sizes: [
      { id: 'small', shapeId: 'square', label: 'Small', state: 'ready', unit: 'in', cols: 20, rows: 20 },
      { id: 'large', shapeId: 'square', label: 'Large', state: 'ready', unit: 'in', cols: 40, rows: 40 },
    ] },
  { ...base, id: 'daisy', kind: 'pattern_file', name: 'Daisy blanket', sizes: [] },
];
const REVISION = 'e'.repeat(64);
const answers = {
  '/api/v2/store/catalogue': signed({
    v: 2, revision: REVISION, issuedAt: '2026-12-01T10:00:00Z', publishedAt: '2026-12-01T09:00:00Z', complete: true,
    sections: [{ id: 'new', name: 'New', listingIds: ['rose', 'daisy'] }], families: [], listings,
  }, 'store-catalogue+v2'),
  ...Object.fromEntries(listings.map((l) => [`/api/v2/store/listings/${l.id}`, signed({ v: 2, revision: REVISION, issuedAt: '2026-12-01T10:00:00Z', listing: l }, 'store-detail+v2')])),
};
const cells = (bytes) => Buffer.from(bytes).toString('base64');
const logoPack = JSON.stringify({
  format: 'quillora.graphic-pack', version: 1, packId: 'words-pack', name: 'Words',
  graphics: [{
    id: 'badge', name: 'Badge', kind: 'logo',
    sizes: [{
      cols: 24, rows: 9,
      full: { palette: [{ hex: '#203040', name: 'Navy' }, { hex: '#f0e0c0', name: 'Cream' }], cells: cells(Array(216).fill(0)) },
      simple: { palette: [{ hex: '#203040', name: 'Navy' }], cells: cells(Array(216).fill(0)) },
    }],
    logo: { slots: [{ id: 'words', label: 'Your words', sizeIndex: 0, x: 1, y: 1, w: 22, h: 7, maxChars: 6, align: 'center' }] },
  }, {
    id: 'dot', name: 'Dot', kind: 'art',
    sizes: [{
      cols: 2, rows: 2,
      full: { palette: [{ hex: '#203040', name: 'Navy' }], cells: cells([0, 0, 0, 0]) },
      simple: { palette: [{ hex: '#203040', name: 'Navy' }], cells: cells([0, 0, 0, 0]) },
    }],
  }],
});

/** Puts a stand-in store area into the page: the signed answers above, downloads that wait for Cancel, and one logo pack. */
async function standInStore(p, legacy) {
  await p.waitForFunction(() => window.__quilloraCore !== undefined);
  await p.evaluate(async ({ answers, keys, legacy, logoPack }) => {
    const core = window.__quilloraCore;
    const store = await window.__quilloraModules.store();
    const { buildPublicKeys } = await (await window.__quilloraModules.remoteConfig()).loadKeyIds();
    const { SnapshotStore } = { SnapshotStore: class { constructor(v) { this.v = v; this.l = new Set(); } get() { return this.v; } subscribe(f) { this.l.add(f); return () => this.l.delete(f); } } };
    const catalogue = new store.StoreCatalogueClient({
      api: {
        request: async (req) => {
          const path = req.path.split('?')[0];
          if (legacy || !(path in answers)) return { status: 404, body: '{}', etag: null, retryAfter: null };
          return { status: 200, body: answers[path], etag: null, retryAfter: null };
        },
      },
      keys: buildPublicKeys(keys), appVersion: '1.0.0', platform: 'linux',
    });
    window.__storeProgress = [];
    const actions = {
      patterns: new SnapshotStore([]),
      refreshPatterns: async () => [],
      openDownloaded: async () => 'complete',
      downloadPattern: (ref, options = {}) => new Promise((resolve) => {
        window.__storeProgress.push(ref);
        options.progress?.(1, 4);
        options.signal?.addEventListener('abort', () => resolve('cancelled'));
      }),
    };
    const read = store.parseGraphicPack(logoPack);
    const graphics = new store.GraphicsLibrary(
      { packs: () => [{ id: 'words-pack', listing: null, currentVersion: 1, downloadable: [1] }], subscribe: () => () => undefined },
      { downloaded: async () => [store.packRef('words-pack', 1)], readGraphicPack: async () => read.pack, download: async () => undefined },
    );
    core.store = { catalogue, downloads: null, actions, graphics };
  }, { answers, keys: { [kid]: publicRaw.toString('base64url') }, legacy, logoPack });
}

export async function storeTests({ test, eq, seeded }) {
  const settings = ['config:settings.json', JSON.stringify({ appearance: { showSplash: false } })];
  const tabTo = async (p, selector) => {
    for (let i = 0; i < 60; i++) {
      if (await p.evaluate((s) => document.activeElement?.matches(s) === true, selector)) return;
      await p.keyboard.press('Tab');
    }
    throw new Error(`Tab never reached ${selector}`);
  };
  const palette = async (p, words) => {
    await p.keyboard.press('Control+k');
    await p.keyboard.type(words);
    await p.waitForTimeout(200);
    await p.keyboard.press('Enter');
  };

  await test('keys alone: the palette opens the store; a tag search, a listing, a size, Download pattern with progress, Cancel', async () => {
    const p = await seeded([settings]);
    try {
      await standInStore(p, false);
      await palette(p, 'Store');
      const dialog = p.locator('[role="dialog"][data-kind="store"]');
      await dialog.locator('[data-listing="rose"]').waitFor();
      eq(await p.evaluate(() => document.activeElement?.getAttribute('type')), 'search', 'the search has the focus');
      await p.keyboard.type('flowers');
      await dialog.getByText('1 template', { exact: true }).waitFor();
      await tabTo(p, '[data-listing="rose"]');
      await p.keyboard.press('Enter');
      await tabTo(p, '[data-size="square/large"]');
      await p.keyboard.press('Enter');
      eq(await dialog.locator('[data-size="square/large"]').getAttribute('aria-checked'), 'true');
      await tabTo(p, '[data-action="pattern"]');
      await p.keyboard.press('Enter');
      eq(await dialog.locator('progress').getAttribute('value'), '25');
      eq(await p.evaluate(() => window.__storeProgress.map((r) => `${r.sizeId}/${r.role}`)), ['large/native']);
      await tabTo(p, '[data-action="cancel"]');
      await p.keyboard.press('Enter');
      await dialog.getByText('The action was cancelled. You can try it again.').waitFor();
      eq(await dialog.locator('progress').count(), 0);
    } finally {
      await p.close();
    }
  });

  await test('the earlier template store stands in while the service has no catalogue', async () => {
    const p = await seeded([settings]);
    try {
      await standInStore(p, true);
      await palette(p, 'Store');
      const dialog = p.locator('[role="dialog"][data-kind="store"]');
      await dialog.getByText('The new catalogue is not enabled yet.', { exact: false }).waitFor();
      // The templates come from the templates store, which this page cannot reach: its failure with Try again.
      await dialog.getByText(/Quillora Premium Templates|The Store needs an internet connection|The Store isn't answering/).first().waitFor();
      eq(await dialog.getByRole('button', { name: /^(All|Try again)$/ }).count() >= 1, true);
      // A premium template from the keyboard: its measurements and pieces, then Make it opens the pattern maker.
      await tabTo(p, '[data-premium-card="hat"]');
      await p.keyboard.press('Enter');
      await dialog.locator('[data-premium="hat"] table').first().waitFor();
      eq(await dialog.locator('[data-premium="hat"] table').count(), 2, 'the measurement table and the pieces');
      await tabTo(p, '[data-make="hat"]');
      await p.keyboard.press('Enter');
      await p.locator('.ql-pm[role="region"]').waitFor();
      eq(await dialog.count(), 0, 'the store closed');
    } finally {
      await p.close();
    }
  });

  await test('keys alone: a logo from My packs goes on the chart with the typed words', async () => {
    const p = await seeded([settings]);
    try {
      await standInStore(p, false);
      await p.evaluate(async () => {
        const core = await window.__quilloraModules.core();
        const palette = [{ key: 1, name: 'Sand', abbrev: 'A', rgb: { r: 220, g: 200, b: 160 }, symbolId: '', order: 0 }];
        const pattern = core.createPattern({ craft: 'graphghan', cols: 60, rows: 60, palette });
        await window.__quilloraCore.documents.createChart({ pattern, baseName: 'Logo' });
      });
      await p.waitForFunction(() => window.__quilloraCore.documents.getSnapshot().tabs.some((t) => t.kind === 'chart' && t.doc));
      await p.waitForTimeout(500);
      const layers = () => p.evaluate(async () => {
        const core = await window.__quilloraModules.core();
        const s = window.__quilloraCore.documents.getSnapshot();
        return core.layerStackOf(s.tabs.find((t) => t.id === s.activeId).doc.pattern)?.layers.length ?? 1;
      });
      const before = await layers();
      await palette(p, 'Clip art');
      await p.locator('[data-source="packs"]').waitFor();
      await tabTo(p, '[data-source="packs"]');
      await p.keyboard.press('Enter');
      await p.locator('[data-graphic="badge"]').waitFor();
      await tabTo(p, '[data-graphic="badge"]');
      // The arrows move through the pack's graphics.
      await p.keyboard.press('ArrowRight');
      eq(await p.evaluate(() => document.activeElement?.getAttribute('data-graphic')), 'dot');
      await p.keyboard.press('ArrowLeft');
      await p.keyboard.press('Enter');
      await tabTo(p, 'input[data-slot="words"]');
      await p.keyboard.type('HELLO WORLD');
      eq(await p.locator('input[data-slot="words"]').inputValue(), 'HELLO W', 'cut to six letters as typed');
      // Too long for the slot in the block capitals: Insert waits.
      eq(await p.locator('[data-action="insert"]').isDisabled(), true);
      await p.keyboard.press('Control+a');
      await p.keyboard.type('HI');
      await tabTo(p, '[data-action="insert"]');
      await p.keyboard.press('Enter');
      await p.waitForFunction(() => !document.querySelector('.ql-clipart__detail'));
      eq(await layers(), before + 1, 'the piece floats on a layer of its own');
    } finally {
      await p.close();
    }
  });
}
