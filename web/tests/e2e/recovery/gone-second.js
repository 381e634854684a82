// The second instance: nothing of the first is offered while the first runs;
// once the runner kills the first, its work is offered here without a
// restart, and restoring it gives a writable chart with that work.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const path = window.__wren;
  const dialog = () => document.querySelector('[data-kind="recovery"]');
  await test('a session whose instance runs is not offered', async () => {
    await sleep(500);
    eq(core.recovery.journal.getPending().length, 0, 'charts offered');
    eq(dialog(), null, 'the recovery dialog');
  });
  console.log('QUILLORA-E2E-WATCHING');
  await test('when the other instance is killed, its work is offered while this one runs', async () => {
    assert(await waitFor(() => dialog(), 30000), 'no crash dialog within 30 s of the kill');
    eq(dialog().querySelector('h1, h2')?.textContent, 'Quillora closed unexpectedly');
    eq([...dialog().querySelectorAll('li')].map((li) => li.textContent.includes('Wren')), [true], 'rows');
    [...dialog().querySelectorAll('button')].find((b) => b.textContent === 'Restore').click();
    assert(await waitFor(() => docs.getSnapshot().tabs.some((t) => t.kind === 'chart' && t.path === path && t.doc), 10000), 'restored');
    const tab = docs.getSnapshot().tabs.find((t) => t.kind === 'chart' && t.path === path);
    eq([tab.readOnly, tab.unsaved, [0, 9, 10].map((i) => tab.doc.pattern.cells[i])], [null, true, [1, 1, 1]]);
  });
});
