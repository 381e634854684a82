// Store downloads in the real window: the page's client downloads a file from
// a loopback stand-in of the store through the native commands, with progress
// reaching the total and the bytes matching; an abort answers "cancelled".
// STORE_TEST (documents, sizes, SHA-256) is put in front by the layer.
run(async () => {
  const { nativeStoreAssets } = await window.__quilloraModules.store();
  const store = nativeStoreAssets();
  const hex = async (bytes) =>
    [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))].map((b) => b.toString(16).padStart(2, '0')).join('');

  await test('a download reports progress up to the total and answers the file', async () => {
    const seen = [];
    const bytes = await store.download(STORE_TEST.quick.document, new AbortController().signal, (r, t) => seen.push([r, t]));
    eq(bytes.byteLength, STORE_TEST.quick.size);
    eq(await hex(bytes), STORE_TEST.quick.sha256);
    assert(seen.length > 0, 'progress arrived');
    eq(seen[seen.length - 1], [STORE_TEST.quick.size, STORE_TEST.quick.size]);
    await store.promote(STORE_TEST.quick.document);
    eq(await hex(await store.cached(STORE_TEST.quick.document)), STORE_TEST.quick.sha256);
  });

  await test('an abort during a download answers cancelled', async () => {
    const controller = new AbortController();
    let aborted = false;
    const failure = await rejection(
      store.download(STORE_TEST.slow.document, controller.signal, () => {
        if (!aborted) (aborted = true), controller.abort();
      }),
    );
    eq(String(failure), 'store_download:cancelled');
    eq(await store.cached(STORE_TEST.slow.document), null);
  });

  await test('a document that is not one is refused', async () => {
    eq(String(await rejection(store.download('not.a.document'))), 'store_download:invalid');
  });
});
