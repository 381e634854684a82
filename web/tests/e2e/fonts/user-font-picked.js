// A user font added through the real file picker (answered by the layer's
// scripted dialog answers): the WOFF2 file is read, unpacked with the page's
// brotli decoder and kept under the app data folder, where the layer looks
// for it from outside.
run(async () => {
  const services = await (await window.__quilloraModules.services()).services();
  const fonts = await window.__quilloraModules.fonts();
  const userFonts = fonts.createUserFonts({
    storage: services.storage,
    files: services.files,
    maxBytes: () => undefined,
    brotli: fonts.loadBrotliDecode,
  });

  await test('the picked WOFF2 font is added, stored unpacked and read back by its id', async () => {
    const picked = await userFonts.pick({ title: 'Choose a font file…', filterName: 'Font files', extensions: ['woff2'], allFilesName: 'All files' });
    assert(picked && picked.name === 'dejavu-sans.woff2', 'picked ' + (picked && picked.name));
    const answer = await userFonts.library.add(picked.name, picked.bytes);
    assert(answer.ok, 'added: ' + answer.reason);
    eq([answer.existed, answer.record.format, answer.record.family], [false, 'woff2', 'DejaVu Sans']);
    const stored = await userFonts.library.read(answer.record.id);
    assert(stored && stored.bytes.byteLength === answer.record.bytes, 'read back');
    eq(String.fromCharCode(...stored.bytes.subarray(0, 4)), '\0\x01\0\0');
    // Printed for the layer, which finds the file on disk.
    __results.lines.push('QUILLORA-USER-FONT: ' + answer.record.id.slice(5));
  });

  await test('the second pick (a cancel) adds nothing', async () => {
    eq(await userFonts.pick({ title: 't', filterName: 'f', extensions: ['ttf'], allFilesName: 'a' }), null);
    eq((await userFonts.library.list()).length, 1);
  });
});
