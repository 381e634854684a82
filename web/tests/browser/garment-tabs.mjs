// A garment open in a chart tab, by keyboard alone: the piece bar's arrow keys,
// Home and End switch the piece shown, and Ctrl+S writes one garment file that
// opens again on the piece that was in front.
export async function garmentTabTests({ test, eq, seeded }) {
  const settings = ['config:settings.json', JSON.stringify({ appearance: { showSplash: false } })];
  const p = await seeded([settings]);
  await p.waitForFunction(() => window.__quilloraCore !== undefined);
  const garmentState = () =>
    p.evaluate(() => {
      const docs = window.__quilloraCore.documents;
      const { tabs, activeId } = docs.getSnapshot();
      const t = tabs.find((x) => x.id === activeId);
      return t?.garment ? { active: t.garment.active, cols: t.doc.pattern.grid.cols, path: t.path, unsaved: t.unsaved } : null;
    });
  const focused = () => p.evaluate(() => document.activeElement?.textContent ?? null);

  try {
    await p.evaluate(async () => {
      const core = await window.__quilloraModules.core();
      const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
      const chart = (cols) => core.createPattern({ craft: 'graphghan', cols, rows: 4, palette });
      const pieces = [
        { key: 'back', name: 'Back', pattern: chart(6) },
        { key: 'front', name: 'Front', pattern: chart(7) },
        { key: 'sleeve', name: 'Sleeve', pattern: chart(8) },
      ];
      const garment = { id: 'g-browser', activePiece: 'back', pieces, extensions: { 'quillora.patternMaker': { garmentId: 'hat', size: 'M' } } };
      await window.__quilloraCore.documents.createChart({ pattern: pieces[0].pattern, baseName: 'Beanie · M', numbered: false, newPattern: false, garment });
    });

    await test('the piece bar lists the pieces and moves between them with arrow keys, Home and End', async () => {
      const bar = p.getByRole('navigation', { name: 'Garment pieces' });
      await bar.waitFor({ timeout: 5000 });
      const tabs = bar.getByRole('tab');
      eq(await tabs.allTextContents(), ['Back', 'Front', 'Sleeve']);
      eq(await bar.getByRole('tab', { selected: true }).textContent(), 'Back');
      await bar.getByRole('tab', { name: 'Back' }).focus();
      await p.keyboard.press('ArrowRight');
      await p.waitForFunction(() => document.querySelector('.ql-piece-bar [aria-selected="true"]')?.textContent === 'Front');
      eq(await garmentState().then((s) => [s.active, s.cols]), ['front', 7]);
      // The editor itself (and with it the piece's construction labels) shows the piece switched to.
      await p.waitForFunction(() => {
        const { activeId } = window.__quilloraCore.documents.getSnapshot();
        return window.__quilloraEditors?.[activeId]?.doc.pattern.grid.cols === 7;
      }, null, { timeout: 5000 });
      eq(await focused(), 'Front', 'the focus follows the selected piece');
      await p.keyboard.press('End');
      await p.waitForFunction(() => document.querySelector('.ql-piece-bar [aria-selected="true"]')?.textContent === 'Sleeve');
      await p.keyboard.press('ArrowRight');
      await p.waitForFunction(() => document.querySelector('.ql-piece-bar [aria-selected="true"]')?.textContent === 'Back');
      eq(await garmentState().then((s) => s.active), 'back', 'wraps round to the first');
      await p.keyboard.press('ArrowLeft');
      await p.keyboard.press('Home');
      await p.keyboard.press('ArrowRight');
      await p.waitForFunction(() => document.querySelector('.ql-piece-bar [aria-selected="true"]')?.textContent === 'Front');
      eq(await focused(), 'Front');
    });

    await test('Ctrl+S writes one garment file that reopens on the piece in front', async () => {
      await p.evaluate(() => window.__quilloraCore.services.control.dialogAnswers.push('/charts/beanie'));
      await p.keyboard.press('Control+s');
      await p.waitForFunction(() => {
        const { tabs, activeId } = window.__quilloraCore.documents.getSnapshot();
        const tab = tabs.find((x) => x.id === activeId);
        return tab?.path === '/charts/beanie.quillora' && !tab.unsaved;
      }, null, { timeout: 5000 });
      const reopened = await p.evaluate(async () => {
        const docs = window.__quilloraCore.documents;
        await docs.closeTab(docs.getSnapshot().activeId);
        const id = await docs.openPath('/charts/beanie.quillora');
        const tab = docs.getSnapshot().tabs.find((x) => x.id === id);
        return { pieces: tab.garment.pieces.map((x) => x.key), active: tab.garment.active, cols: tab.doc.pattern.grid.cols };
      });
      eq(reopened, { pieces: ['back', 'front', 'sleeve'], active: 'front', cols: 7 });
    });
  } finally {
    await p.close();
  }
}
