// A start within 35 s of the kill: the stopped session may still be alive, so nothing is offered.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  await test('a restart within 35 s of the crash offers nothing yet', async () => {
    await sleep(1000);
    const pending = core.recovery.journal.getPending();
    eq(pending.length, 0, 'charts offered (ended ' + pending.map((c) => Date.now() - c.endedAt).join(', ') + ' ms ago)');
    eq(document.querySelectorAll('[data-kind="recovery"]').length, 0, 'recovery dialog');
    eq((await core.services.storage.list('local', 'recovery')).filter((n) => n.endsWith('.quillora')).length, 2, 'copies kept');
  });
});
