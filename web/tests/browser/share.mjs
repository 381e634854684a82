// Sending a chart to testers and answering a tester's note, from the keyboard,
// against a stand-in sharing service answered in the page (the in-page
// services record's api) and a test credential on the page.
export async function shareTests({ test, eq, seeded }) {
  const settings = ['config:settings.json', JSON.stringify({ appearance: { showSplash: false } })];
  const p = await seeded([settings]);
  await p.waitForFunction(() => window.__quilloraCore !== undefined);
  const focused = () => p.evaluate(() => document.activeElement?.getAttribute('aria-label') || document.activeElement?.textContent || '');
  // Tab until the named control has the focus (at most 30 steps).
  const tabTo = async (name) => {
    for (let i = 0; i < 30 && (await focused()) !== name; i++) await p.keyboard.press('Tab');
    eq(await focused(), name, `focus reaches ${name}`);
  };

  try {
    await p.evaluate(async () => {
      window.__quilloraShareCredential = 'test-credential';
      const seen = (window.__shareSeen = []);
      const uuid = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
      const T = '2026-12-17T06:00:00.000Z';
      let links = 0;
      const note = {
        id: uuid(900), linkId: null, linkLabel: 'Ann', version: 1, rowIndex: 0, rowN: 1, rowHash: null, cell: null, kind: 'typo',
        body: 'Row 1 says <b>sc</b>', testerName: null, status: 'open', replies: [], createdAt: T, updatedAt: T,
      };
      const answer = (status, value) => ({ status, body: JSON.stringify(value), etag: null, retryAfter: null });
      window.__quilloraCore.services.control.api = async (request) => {
        const body = request.body ? JSON.parse(request.body) : null;
        seen.push({ method: request.method, path: request.path, body, bearer: request.bearer });
        const { path } = request;
        if (path === '/api/v1/share/patterns') {
          return answer(200, { pattern: { id: uuid(1), purpose: 'test', clientPatternId: body.clientPatternId, title: body.snapshot.title, version: 1, status: 'active', openNotes: 0, updatedAt: T }, changedRows: [] });
        }
        if (path.endsWith('/links')) {
          links++;
          return answer(200, {
            link: { id: uuid(100 + links), purpose: 'test', label: body.label ?? null, expiresAt: null, revokedAt: null, firstUsedAt: null, lastUsedAt: null, createdAt: T },
            token: `qtl1_${'A'.repeat(42)}${links}`,
            url: `https://example.test/t/${links}`,
          });
        }
        if (path.includes('/notes?') || path.endsWith('/notes')) return answer(200, { notes: [note], serverTime: T });
        if (path.startsWith('/api/v1/share/notes/')) {
          note.replies = [...note.replies, { body: body.reply, at: T }];
          return answer(200, { note });
        }
        return answer(404, { code: 'not_found' });
      };
      const core = await window.__quilloraModules.core();
      const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
      const pattern = core.createPattern({ craft: 'graphghan', cols: 6, rows: 4, palette });
      pattern.cells.fill(1);
      await window.__quilloraCore.documents.createChart({ pattern, baseName: 'Tulips' });
    });
    await p.waitForSelector('.ql-side');

    await test('Send to testers from the palette: a name typed, the test started with Enter, its link listed', async () => {
      await p.keyboard.press('Control+k');
      await p.waitForSelector('[role="combobox"]');
      await p.keyboard.type('Send to testers');
      eq(await p.locator('.ql-palette__row[aria-selected="true"]').getAttribute('data-entry'), 'share.sendToTesters');
      await p.keyboard.press('Enter');
      await p.waitForSelector('[role="dialog"]');
      await tabTo('Testers 1');
      await p.keyboard.type('Ann');
      await tabTo('Start the test');
      await p.keyboard.press('Enter');
      await p.waitForSelector('.ql-share-running', { timeout: 5000 });
      eq(await p.locator('.ql-share-running').textContent(), 'Tulips 1 · 1 tester');
      eq(await p.locator('.ql-share-link__label').allTextContents(), ['Ann']);
      const sent = await p.evaluate(() => window.__shareSeen.filter((s) => s.path.endsWith('/links')).map((s) => [s.body.label, s.bearer]));
      eq(sent, [['Ann', 'test-credential']]);
      await p.keyboard.press('Escape');
      await p.waitForSelector('[role="dialog"]', { state: 'detached' });
    });

    await test('the tester notes open from the side panel and a reply is sent from the keyboard', async () => {
      const pill = p.locator('.ql-share-pill');
      await pill.waitFor({ timeout: 5000 });
      await pill.focus();
      await p.keyboard.press('Enter');
      await p.waitForSelector('.ql-share-notes');
      eq(await p.locator('.ql-share-note__body').textContent(), 'Row 1 says <b>sc</b>', 'markup shown as text');
      eq(await p.locator('.ql-share-note__body b').count(), 0);
      await p.locator('.ql-share-note button', { hasText: 'Reply' }).focus();
      await p.keyboard.press('Enter');
      await p.waitForSelector('.ql-share-note textarea');
      eq(await focused(), 'Reply', 'the reply field has the focus');
      await p.keyboard.type('  Fixed in the next version. ');
      await tabTo('Send');
      await p.keyboard.press('Enter');
      await p.waitForSelector('.ql-share-note__reply', { timeout: 5000 });
      eq(await p.locator('.ql-share-note__reply').textContent(), 'You: Fixed in the next version.');
      eq(await p.locator('.ql-share-note textarea').count(), 0, 'the form closed');
    });
  } finally {
    await p.close();
  }
}
