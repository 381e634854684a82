// The shell's services as the page calls them ("plugin:<service>|<operation>"),
// through the real window, scheme and capability.
run(async (q) => {
  const reason = (p) => rejection(p).then((e) => e);
  const enc = (s) => encodeURIComponent(s);
  const text = (bytes) => new TextDecoder().decode(bytes);
  const write = (path, body, options = {}) =>
    q.invoke('plugin:fs|write_text_file', new TextEncoder().encode(body), {
      headers: { path: enc(path), options: JSON.stringify(options) },
    });
  const refused = async (p) => {
    const e = String(await reason(p));
    assert(e.includes('is not in the allowed scope'), 'expected a scope refusal, got ' + e);
  };

  const config = await q.invoke('plugin:path|resolve_directory', { directory: 'appConfig' });
  const local = await q.invoke('plugin:path|resolve_directory', { directory: 'appLocalData' });
  const docs = await q.invoke('plugin:path|resolve_directory', { directory: 'document' });
  await q.invoke('plugin:fs|mkdir', { path: config, options: { recursive: true } });
  await q.invoke('plugin:fs|mkdir', { path: local, options: { recursive: true } });

  await test('paths: the folders and plain path arithmetic', async () => {
    eq(await q.invoke('plugin:path|join', { paths: [config, 'a', '..', 'b.json'] }), config + '/b.json');
    eq(await q.invoke('plugin:path|dirname', { path: config + '/b.json' }), config);
    eq(await q.invoke('plugin:path|basename', { path: config + '/b.json' }), 'b.json');
    eq(await q.invoke('plugin:path|extname', { path: 'chart.quillora' }), 'quillora');
    eq(await q.invoke('plugin:path|is_absolute', { path: 'x/y' }), false);
    assert((await q.invoke('plugin:path|resolve_directory', { directory: 'home' })).startsWith('/'), 'home');
  });

  await test('files: the scope table, with the system reason on other failures', async () => {
    await write(config + '/settings.json', '{"theme":"dark"}');
    eq(text(await q.invoke('plugin:fs|read_text_file', { path: config + '/settings.json' })), '{"theme":"dark"}');
    for (const root of [config, local])
      for (const name of ['charts-folder.json', 'file-access.json', '.charts-folder.json.ql-tmp-3']) {
        await refused(q.invoke('plugin:fs|read_file', { path: root + '/' + name }));
        await refused(write(root + '/' + name, '{}'));
      }
    const quillora = docs + '/Quillora';
    // With its parents: a fresh home has no Documents folder yet.
    await q.invoke('plugin:fs|mkdir', { path: quillora, options: { recursive: true } });
    eq(await q.invoke('plugin:fs|read_dir', { path: quillora }), []);
    eq(await q.invoke('plugin:fs|exists', { path: quillora + '/a.quillora' }), false);
    await refused(write(quillora + '/a.quillora', 'x'));
    await refused(q.invoke('plugin:fs|read_dir', { path: docs }));
    const missing = String(await reason(q.invoke('plugin:fs|read_file', { path: config + '/none.json' })));
    assert(missing.includes('(os error 2)'), missing);
    const exists = String(await reason(write(config + '/settings.json', 'again', { createNew: true })));
    assert(exists.includes('(os error 17)'), exists);
  });

  await test('files: text lines in batches, CRLF and a last line without newline', async () => {
    const rows = Array.from({ length: 1200 }, (_, i) => 'row ' + i);
    await write(local + '/lines.txt', rows.join('\r\n') + '\r\nlast');
    let batch = await q.invoke('plugin:fs|read_text_file_lines', { path: local + '/lines.txt' });
    const lines = [...batch.lines];
    while (!batch.done) {
      batch = await q.invoke('plugin:fs|read_text_file_lines_next', { rid: batch.rid });
      lines.push(...batch.lines);
    }
    eq(lines.length, 1201);
    eq([lines[0], lines[1199], lines[1200]], ['row 0', 'row 1199', 'last']);
  });

  await test('files: an open file lives in the resource table until closed', async () => {
    const rid = await q.invoke('plugin:fs|create', { path: local + '/h.bin' });
    eq(await q.invoke('plugin:fs|write', new Uint8Array([1, 2, 3, 4]), { headers: { rid: String(rid) } }), 4);
    eq(await q.invoke('plugin:fs|seek', { rid, offset: 1, whence: 0 }), 1);
    eq([...(await q.invoke('plugin:fs|read', { rid, len: 2 }))], [2, 3]);
    eq((await q.invoke('plugin:fs|fstat', { rid })).size, 4);
    await q.invoke('plugin:resources|close', { rid });
    assert(String(await reason(q.invoke('plugin:fs|read', { rid, len: 1 }))).includes('invalid'), 'closed');
  });

  await test('dialogs: a scripted cancel answers null, a picked file becomes readable alone', async () => {
    const options = { title: 'Open a chart', multiple: false, directory: false, filters: [{ name: 'Charts', extensions: ['quillora'] }] };
    const picked = docs + '/picked.quillora';
    await q.invoke('test_dialog_answer', { paths: [] });
    eq(await q.invoke('plugin:dialog|open', { options }), null);
    await refused(q.invoke('plugin:fs|read_file', { path: picked }));
    await q.invoke('test_dialog_answer', { paths: [picked] });
    eq(await q.invoke('plugin:dialog|open', { options }), picked);
    const after = String(await reason(q.invoke('plugin:fs|read_file', { path: picked })));
    assert(after.includes('(os error 2)'), 'in scope now, but missing: ' + after);
    await refused(q.invoke('plugin:fs|read_file', { path: docs + '/neighbour.quillora' }));
  });

  await test('opener: only https on the maker host; no message dialogs, no native menus', async () => {
    for (const url of ['http://quillora.fenwarder.app/help', 'https://example.com/', 'file:///etc/passwd']) {
      const e = String(await reason(q.invoke('plugin:opener|open_url', { url })));
      assert(e.includes('not allowed to open url'), url + ': ' + e);
    }
    for (const name of ['plugin:dialog|message', 'plugin:dialog|ask', 'plugin:menu|new', 'plugin:menu|set_as_app_menu']) {
      const e = String(await reason(q.invoke(name, {})));
      assert(e.includes('not allowed'), name + ': ' + e);
    }
  });

  await test('window, app and events', async () => {
    await q.invoke('plugin:window|set_title', { label: 'main', value: 'Tulips — Quillora' });
    eq((await q.invoke('test_window')).title, 'Tulips — Quillora');
    await q.invoke('plugin:window|set_background_color', { label: 'main', value: '#1e1e1e' });
    assert(String(await reason(q.invoke('plugin:window|set_title', { label: 'second', value: 'x' }))).includes('not found'), 'label');
    eq(typeof (await q.invoke('plugin:window|is_fullscreen', { label: 'main' })), 'boolean');
    assert(/^\d+\.\d+\.\d+/.test(await q.invoke('plugin:app|version')), 'version');
    const got = new Promise((resolve) => {
      const stop = q.listen('chart-saved', (p) => (stop(), resolve(p)));
    });
    await q.invoke('plugin:event|emit', { event: 'chart-saved', payload: { id: 7 } });
    eq(await got, { id: 7 });
  });
});
