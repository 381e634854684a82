// The fonts that come with the program, in the real window: the core's
// lettering services (made at first use, from a chunk of their own) read a
// shipped file from the page's own origin, the font
// loader parses it with the catalogue's facts, the page can draw with it, and
// the licence texts travel along.
run(async () => {
  await waitFor(() => window.__quilloraCore, 15000);
  const lettering = await window.__quilloraCore.loadLettering();
  const fonts = await window.__quilloraModules.fonts();

  await test('a shipped pixel font loads through the loader with its cell grid', async () => {
    const changed = [];
    const loader = fonts.createLetteringFonts({ shipped: lettering.shipped, sources: lettering.sources, onChange: (id) => changed.push(id) });
    const face = await loader.load('google:tiny5');
    assert(face, 'Tiny5 loaded');
    eq([face.family, face.unitsPerEm, face.capHeight, face.grid], ['Tiny5', 1024, 640, { unitsPerCell: 128, capCells: 5 }]);
    const line = face.layoutLine('HI');
    assert(line.advance > 0 && line.commands.length > 0, 'HI has outlines');
    eq([loader.status('google:tiny5'), changed], ['ready', ['google:tiny5']]);
    eq(await loader.load('google:jacquardabastarda9'), null);
    eq(loader.status('google:jacquardabastarda9'), 'missing');
  });

  await test('the bold file of a shipped font comes along, and the page draws with the regular one', async () => {
    const files = await lettering.sources.bundled(lettering.shipped.get('google:silkscreen'));
    assert(files.regular.byteLength > 1000 && files.bold.byteLength > 1000, 'both files');
    const face = new FontFace('Quillora Shipped Silkscreen', files.regular);
    await face.load();
    document.fonts.add(face);
    assert(document.fonts.check('16px "Quillora Shipped Silkscreen"', 'QUILT'), 'the face draws QUILT');
  });

  await test('the licence texts are read from the bundle', async () => {
    assert((await lettering.openLicences('OFL-1.1')).startsWith('This Font Software is licensed under the SIL Open Font License'), 'OFL');
    assert((await lettering.openLicences('UFL-1.0')).includes('UBUNTU FONT LICENCE'), 'UFL');
    const own = await fetch('fonts/graduate/OFL.txt').then((r) => r.text());
    assert(own.startsWith('Copyright (c) 2012, Eduardo Tunni'), 'Graduate carries its copyright line');
  });
});
