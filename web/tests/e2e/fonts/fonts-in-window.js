// Installed fonts and the web fonts relay in the real window: a test font in
// the user's font folder is listed and its bytes load as a FontFace; the
// relay reaches a loopback stand-in of the fonts service. FONTS_TEST (the
// server's port and family list) is put in front by the layer.
run(async () => {
  const services = await (await window.__quilloraModules.services()).services();

  await test('the test font is listed with its faces and loads as a FontFace', async () => {
    const families = await services.systemFonts.list();
    const family = families.find((f) => f.family === 'Fixture Family');
    assert(family, 'Fixture Family is listed among ' + families.length);
    eq(Object.keys(family), ['family', 'kind', 'embedding', 'variable', 'faces']);
    eq([family.kind, family.embedding, family.variable], ['sans', 'installable', false]);
    eq(family.faces.map((f) => [f.style, f.weight, f.stretch]), [['normal', 400, 5]]);
    const bytes = await services.systemFonts.bytes(family.faces[0].key);
    assert(bytes instanceof Uint8Array && bytes.byteLength > 1000, 'font bytes');
    const face = new FontFace('Quillora Fixture', bytes);
    await face.load();
    document.fonts.add(face);
    eq(face.status, 'loaded');
    assert(document.fonts.check('16px "Quillora Fixture"', 'AEMZ'), 'the face draws AEMZ');
  });

  await test('a refresh gives the same keys; a wrong key is named', async () => {
    const again = await services.systemFonts.list(true);
    assert(again.some((f) => f.family === 'Fixture Family'), 'still listed');
    eq(await rejection(services.systemFonts.bytes('ABCDEF0123456789abcdef01')), 'not a font key');
    eq(await rejection(services.systemFonts.bytes('0123456789abcdef01234567')), 'that font is no longer on this computer');
  });

  await test('the relay answers the family list, then 304 for its entity tag', async () => {
    const first = await services.fonts.get('/api/v1/fonts/google');
    eq([first.status, first.etag, first.retryAfter], [200, '"families-1"', null]);
    eq(new TextDecoder().decode(first.body), FONTS_TEST.families);
    const again = await services.fonts.get('/api/v1/fonts/google', first.etag);
    eq([again.status, again.etag, again.body.byteLength], [304, '"families-1"', 0]);
  });

  await test('a family of the list downloads into fonts/ and opens through the loader', async () => {
    const fonts = await window.__quilloraModules.fonts();
    const web = fonts.createWebFontCatalogues({
      fonts: services.fonts,
      storage: services.storage,
      publicKeys: {},
      log: { warn: () => undefined },
      switches: () => ({ signedCatalogue: false, webFonts: true }),
    });
    await web.fontsource.open();
    eq(web.fontsource.getState().families.map((f) => f.id), ['opensans']);
    const record = await web.fontsource.download('opensans');
    eq([record.files, record.bytes > 1000], [{ regular: 'latin-400-normal.ttf', licence: 'LICENSE' }, true]);
    const loader = fonts.createLetteringFonts({
      shipped: new Map(),
      sources: { bundled: async () => null, downloaded: web.downloads.faces, system: async () => null, user: async () => null },
      onChange: () => undefined,
    });
    const face = await loader.load('google:opensans');
    assert(face && face.hasChar('A'), 'the downloaded face draws A');
  });

  await test('the signed catalogue verifies, keeps its entity tag, and stores only checked files', async () => {
    const fonts = await window.__quilloraModules.fonts();
    const remoteConfig = await window.__quilloraModules.remoteConfig();
    const web = fonts.createWebFontCatalogues({
      fonts: services.fonts,
      storage: services.storage,
      publicKeys: (await remoteConfig.loadKeyIds()).buildPublicKeys(FONTS_TEST.keys),
      log: { warn: () => undefined },
      switches: () => ({ signedCatalogue: true, webFonts: true }),
    });
    await web.catalogue.open();
    eq([web.catalogue.getState().status, web.catalogue.getState().families.map((f) => f.id)], ['ready', ['fixturefamily']]);
    await web.catalogue.refresh();
    eq(web.catalogue.getState().status, 'ready');
    const record = await web.catalogue.download('fixturefamily');
    eq(record.files, { regular: 'Fixture-Regular.ttf', licence: 'OFL.txt' });
    const faces = await web.downloads.faces('fixturefamily');
    eq([faces.name, faces.regular.byteLength], ['Fixture Family', FONTS_TEST.fontBytes]);
  });

  await test('a path off the list never leaves the machine', async () => {
    const e = await rejection(services.fonts.get('/api/v1/fonts/google/../../config'));
    eq(e.message, 'not a font path');
  });
});
