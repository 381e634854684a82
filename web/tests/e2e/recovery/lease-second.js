// The second instance: the chart the first holds opens read-only; once the
// first closed it, regaining focus alone changes nothing, reopening does.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const path = window.__sharedChart;
  const tabOf = (id) => docs.getSnapshot().tabs.find((t) => t.id === id);
  let id = null;
  await test('a chart open in another instance opens read-only with the openElsewhere notice', async () => {
    id = await docs.openPath(path);
    eq([tabOf(id).readOnly, tabOf(id).notice], ['openElsewhere', { kind: 'readOnly', reason: 'openElsewhere', version: null }]);
    eq(tabOf(id).doc.readOnly, true, 'the document takes no edits');
  });
  console.log('QUILLORA-E2E-READ-ONLY');
  for (let t = 0; t < 80000 && (await core.services.storage.readText('local', 'e2e-closed')) === null; t += 200) await sleep(200);
  await test('after the first instance closed it, focus alone leaves it read-only and reopening makes it writable', async () => {
    window.dispatchEvent(new Event('focus'));
    await docs.retryLocks();
    eq(tabOf(id).readOnly, 'openElsewhere', 'after focus');
    assert(await docs.closeTab(id), 'closed');
    const again = await docs.openPath(path);
    eq(tabOf(again).readOnly, null, 'reopened');
  });
});
