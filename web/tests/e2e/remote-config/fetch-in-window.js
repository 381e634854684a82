// The remote configuration in the real window: fetched from a loopback stand-in
// of the maker's service through the api relay, verified, cached through the
// storage service. CONFIG_TEST (port, test key, document) is put in front by
// the layer that starts the server.
run(async () => {
  const rc = await window.__quilloraModules.remoteConfig();
  const services = await (await window.__quilloraModules.services()).services();
  const logged = [];
  const log = { warn: (event, fields) => logged.push([event, fields]), error: (event, fields) => logged.push([event, fields]) };
  let store;

  await test('the first refresh retries a 503, then takes the signed document and caches it', async () => {
    store = await rc.startRemoteConfig({
      api: services.api,
      storage: services.storage,
      appVersion: '1.0.2',
      log,
      keyEntries: CONFIG_TEST.keys,
    });
    await store.refresh();
    const snapshot = store.getSnapshot();
    eq([snapshot.source, snapshot.config.serial], ['fetched', 5]);
    assert(typeof snapshot.lastFetchAt === 'number', 'lastFetchAt');
    eq([store.flag('colorways'), store.flag('gradients'), store.flag('pattern-maker')], [true, false, false]);
    eq(store.belowMinimumVersion(), true, 'the application is below the minimum 1.0.3');
    eq(await services.storage.readText('local', rc.CACHE_FILE), CONFIG_TEST.document);
  });

  await test('the next request sends the entity tag, and the 304 keeps the payload', async () => {
    await store.refresh();
    eq([store.getSnapshot().source, store.config().serial], ['cached', 5]);
    eq(store.flag('colorways'), true);
  });

  await test('a new store starts from the cache file', async () => {
    const again = rc.createRemoteConfig({
      storage: services.storage,
      appVersion: '1.0.2',
      fetchDocument: async () => null,
      publicKeys: (await rc.loadKeyIds()).buildPublicKeys(CONFIG_TEST.keys),
      onError: (e) => logged.push(['onError', String(e)]),
      repeat: () => () => {},
    });
    await again.start();
    eq([again.getSnapshot().source, again.config().serial], ['cached', 5]);
    again.dispose();
  });

  await test('nothing was logged', () => eq(logged, []));
  store?.dispose();
});
