// The release check in the real window: the page's updater service asks a
// loopback stand-in of the update service through "plugin:updater|check",
// with the update channel as a request header, and gets the offer; without
// a channel the service answers 204 and the check answers null.
// UPDATES_TEST (the port) is put in front by the layer.
run(async (q) => {
  await test('a check on the beta channel answers the offer of the service', async () => {
    const { createServices } = await window.__quilloraModules.services();
    const services = await createServices();
    const offer = await services.updater.check({ channel: 'beta' });
    assert(offer, 'an offer');
    eq(offer.version, '1.0.3');
    assert(offer.notes.startsWith('channel beta, from '), offer.notes);
    eq(offer.date, '2026-01-02T03:04:05+01:00');
  });

  await test('the metadata of an update, which the page closes when done with it', async () => {
    const found = await q.invoke('plugin:updater|check', { headers: [['x-ql-update-channel', 'stable']] });
    eq(Object.keys(found), ['rid', 'currentVersion', 'version', 'date', 'body', 'rawJson']);
    eq(typeof found.rid, 'number');
    eq(found.version, '1.0.3');
    eq(Object.keys(found.rawJson), ['notes', 'platforms', 'pub_date', 'version']);
    eq(found.rawJson.version, 'v1.0.3');
    eq(await q.invoke('plugin:resources|close', { rid: found.rid }), null);
  });

  await test('without a channel the service answers 204 and the check null', async () => {
    eq(await q.invoke('plugin:updater|check', {}), null);
  });

  await test('download and install put the signed release into the install folder, with events in order', async () => {
    const found = await q.invoke('plugin:updater|check', { headers: [['x-ql-update-channel', 'beta']] });
    const events = [];
    const channel = new q.Channel((message) => events.push(message));
    eq(await q.invoke('plugin:updater|download_and_install', { rid: found.rid, onEvent: channel }), null);
    await sleep(200);
    eq(events[0], { event: 'Started', data: { contentLength: UPDATES_TEST.archiveSize } });
    eq(events[events.length - 1], { event: 'Finished' });
    const pieces = events.slice(1, -1);
    assert(pieces.length > 0 && pieces.every((e) => e.event === 'Progress'), JSON.stringify(events));
    eq(pieces.reduce((sum, e) => sum + e.data.chunkLength, 0), UPDATES_TEST.archiveSize);
    eq(await q.invoke('plugin:resources|close', { rid: found.rid }), null);
  });

  await test('a header name the check cannot send fails with its text', async () => {
    eq(await rejection(q.invoke('plugin:updater|check', { headers: [['x ql', 'beta']] })), 'invalid HTTP header name');
  });
});
