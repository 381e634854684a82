// One life of the program between two kills: checks what the last kill left,
// then saves the big chart and writes its recovery copy over and over until
// the runner kills it. Each save that answers success is logged with the
// painted count the file must hold from then on.
run(async () => {
  const core = await waitCore();
  if (SAFETY.path) await checkAfterKill(core);
  if (SAFETY.checkOnly) {
    console.log('QUILLORA-E2E-RESULT ' + __results.passed + ' ' + __results.failed + ' ' + __results.lines.join(' | '));
    return;
  }
  let id = null;
  await test('the chart opens writable', async () => {
    id = await bigChart(core);
    eq(tabOf(core, id).readOnly, null, 'read-only reason');
  });
  console.log('QUILLORA-E2E-PATH ' + (id ? tabOf(core, id).path : ''));
  console.log('QUILLORA-E2E-RESULT ' + __results.passed + ' ' + __results.failed + ' ' + __results.lines.join(' | '));
  if (!id) return;
  console.log('QUILLORA-E2E-CHURNING at ' + Math.round(performance.now()) + ' ms');
  for (let round = 0; ; round++) {
    const count = await paintNext(core, id);
    if (round % 2 === 0) {
      if (await core.documents.saveChart(id, { force: true })) console.log('QUILLORA-E2E-SAVED ' + count + ' at ' + Math.round(performance.now()) + ' ms');
    } else {
      await core.documents.flushAll();
    }
  }
});
