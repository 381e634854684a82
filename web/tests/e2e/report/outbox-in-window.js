// The outbox in the real window: its files in the local-data folder, sent
// through the native web API relay to a loopback stand-in of the support
// service. The layer script checks the folder and the service's log afterwards.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const { Outbox, sendReport, BUILT_IN_LIMITS } = await window.__quilloraModules.report();
  const notes = [];
  let n = 0;
  const outbox = new Outbox({
    storage: core.services.storage,
    send: (request) => sendReport(core.services.api, request),
    limits: () => ({ usable: true, ...BUILT_IN_LIMITS, retentionDays: 30 }),
    randomId: () => `e2e0000${++n}-aaaa-4bbb-8ccc-dddddddddddd`,
    now: () => Date.UTC(2026, 11, 16, 10) + n,
    log: core.log,
    notify: (key, vars) => notes.push(vars ? `${key} ${vars.ref}` : key),
  });
  const request = (description) => ({
    kind: 'problem', type: 'bug', title: null, description, email: null, appVersion: '1.0.2', os: 'linux',
    osVersion: null, arch: null, locale: 'en', log: null, chart: null, screenshot: null,
  });

  await test('a ticket is sent and removed; a refused e-mail is dropped; a busy service keeps the report', async () => {
    for (const d of ['ticket', 'bad email', 'busy']) await outbox.enqueue(request(d));
    await outbox.flush();
    eq(notes, ['report.queue.sentRef QL-2048', 'report.queue.dropped']);
    eq(outbox.list().map((e) => e.id), ['e2e00003-aaaa-4bbb-8ccc-dddddddddddd']);
  });
  // Asks the layer script, through a file it watches, to stop the service.
  await core.services.storage.writeText('local', 'stop-server', '1');
  for (let t = 0; t < 10000 && !window.__serverStopped; t += 100) {
    await sleep(100);
    window.__serverStopped = (await core.services.storage.readText('local', 'server-stopped')) !== null;
  }

  await test('with no service to reach, the waiting report stays in support-outbox', async () => {
    assert(window.__serverStopped, 'the layer script never stopped the service');
    await outbox.flush();
    eq(outbox.list().length, 1);
    eq(await core.services.storage.list('local', 'support-outbox'), ['e2e00003-aaaa-4bbb-8ccc-dddddddddddd.json']);
    eq(notes.length, 2, 'no further notices');
  });
});
