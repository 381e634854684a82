// The command channel, events, ordered channels and the capability, through
// the real window's scheme and dispatcher.
run(async (q) => {
  const reason = (p) => rejection(p).then((e) => e);

  await test('platform_info answers linux', async () => {
    eq(await q.invoke('platform_info'), { os: 'linux' });
  });

  await test('the application information names this build', async () => {
    eq([await q.invoke('plugin:app|name'), await q.invoke('plugin:app|version'), await q.invoke('plugin:app|identifier')],
      ['Quillora', '1.0.2', 'com.fenwarder.quillora']);
  });

  await test('names differing in case or by a trailing blank are not found', async () => {
    eq(await reason(q.invoke('Platform_info')), 'Command Platform_info not found');
    eq(await reason(q.invoke('platform_info ')), 'Command platform_info  not found');
  });

  await test('an ill-typed argument is refused before the body runs', async () => {
    const before = await q.invoke('test_window');
    const e = await reason(q.invoke('test_resize_window', { width: 'wide', height: 700 }));
    assert(String(e).startsWith('invalid args `width` for command `test_resize_window`: '), e);
    await sleep(200);
    const after = await q.invoke('test_window');
    eq([after.width, after.height], [before.width, before.height], 'window untouched');
  });

  await test('two async calls answered in the opposite order reach their own callers', async () => {
    const order = [];
    const slow = q.invoke('test_delay', { ms: 400, value: 'slow' }).then((v) => (order.push(v), v));
    const quick = q.invoke('test_delay', { ms: 10, value: 'quick' }).then((v) => (order.push(v), v));
    eq([await slow, await quick], ['slow', 'quick']);
    eq(order, ['quick', 'slow']);
  });

  await test('a raw body travels with its headers and comes back as bytes', async () => {
    const body = new Uint8Array(70000).map((_, i) => i % 251);
    const answer = await q.invoke('test_echo_raw', body, { headers: { 'x-ql-job': '3', 'x-ql-width': '10', 'x-ql-height': '7000' } });
    assert(answer instanceof Uint8Array, 'bytes');
    eq(answer.length, body.length);
    assert(answer.every((b, i) => b === body[i]), 'same bytes');
  });

  await test('a raw-body command without its header fails with its own failure form', async () => {
    const e = await reason(q.invoke('test_echo_raw', new Uint8Array(4), { headers: { 'x-ql-job': '3', 'x-ql-height': '1' } }));
    eq(e, { kind: 'invalid', message: 'missing header x-ql-width' });
  });

  await test('events carry their payload as data, never as script', async () => {
    const payload = { text: '"); window.__injected = 1; ("</script>', n: 3, nested: { ok: true }, uni: 'åßç✓' };
    const got = new Promise((resolve) => {
      const stop = q.listen('probe-event', (p) => { stop(); resolve(p); });
    });
    await q.invoke('test_emit', { name: 'probe-event', payload });
    eq(await got, payload);
    eq(window.__injected, undefined);
  });

  await test('channel messages sent from a worker thread arrive in order', async () => {
    const seen = [];
    const channel = new q.Channel((m) => seen.push(m.n));
    eq(await q.invoke('test_channel', { onEvent: channel, count: 300 }), 300);
    for (let i = 0; i < 50 && seen.length < 300; i++) await sleep(20);
    eq(seen.length, 300);
    assert(seen.every((n, i) => n === i), 'in order');
    channel.close();
  });

  await test('the chart-file commands answer through the channel', async () => {
    const info = await q.invoke('charts_folder_info', { probe: false });
    assert(typeof info.path === 'string' && info.path.endsWith('/Quillora'), JSON.stringify(info));
    const e = await reason(q.invoke('save_file_atomic', new Uint8Array([1]), { headers: { path: encodeURIComponent('/etc/x.quillora') } }));
    assert(e && typeof e.kind === 'string' && typeof e.message === 'string', JSON.stringify(e));
  });

  await test('a scripted dialog answer reaches a picking command', async () => {
    await q.invoke('test_dialog_answer', { paths: [] });
    eq(await q.invoke('pick_charts_folder', { title: 'Choose' }), null);
  });

  await test('only https addresses on the maker\'s host are opened', async () => {
    eq(await q.invoke('plugin:opener|open_url', { url: 'https://quillora.fenwarder.app/help' }), null);
    for (const url of ['http://quillora.fenwarder.app/help', 'https://evil.example/', 'file:///etc/passwd',
      'https://quillora.fenwarder.app.evil.example/']) {
      const e = await reason(q.invoke('plugin:opener|open_url', { url }));
      assert(String(e).startsWith('not allowed'), url + ': ' + e);
    }
  });

  await test('operations outside the capability are refused', async () => {
    for (const name of ['plugin:dialog|message', 'plugin:process|exit', 'plugin:window|set_size']) {
      const e = await reason(q.invoke(name, {}));
      assert(String(e).includes('not allowed'), name + ': ' + e);
    }
  });

  // The scope table, through the real file service.
  const config = await q.invoke('plugin:path|resolve_directory', { directory: 'AppConfig' });
  const local = await q.invoke('plugin:path|resolve_directory', { directory: 'AppLocalData' });
  const docs = await q.invoke('plugin:path|resolve_directory', { directory: 'Document' });
  const enc = (s) => encodeURIComponent(s);
  const write = (path, text) =>
    q.invoke('plugin:fs|write_text_file', new TextEncoder().encode(text), { headers: { path: enc(path) } });
  const forbidden = async (p) => {
    const e = await reason(p);
    assert(String(e).startsWith('forbidden path'), 'expected a refusal, got ' + JSON.stringify(e));
  };

  await test('the configuration and local-data roots are readable and writable', async () => {
    await q.invoke('plugin:fs|mkdir', { path: config, options: { recursive: true } });
    await q.invoke('plugin:fs|mkdir', { path: local, options: { recursive: true } });
    await write(config + '/settings.json', '{"a":1}');
    const bytes = await q.invoke('plugin:fs|read_text_file', { path: 'settings.json', options: { baseDir: 'AppConfig' } });
    eq(new TextDecoder().decode(bytes), '{"a":1}');
    await write(local + '/recents.json', '[]');
    eq(await q.invoke('plugin:fs|exists', { path: local + '/recents.json' }), true);
  });

  await test('the native records are refused in both roots, with their temporary siblings', async () => {
    for (const root of [config, local]) {
      for (const name of ['file-access.json', 'charts-folder.json', '.file-access.json.ql-tmp-1', '.charts-folder.json.ql-tmp-9']) {
        await forbidden(write(root + '/' + name, '{}'));
        await forbidden(q.invoke('plugin:fs|read_text_file', { path: root + '/' + name }));
      }
    }
    await forbidden(q.invoke('plugin:fs|read_file', { path: config + '/x/../file-access.json' }));
  });

  await test('".." cannot escape the roots', async () => {
    await forbidden(q.invoke('plugin:fs|read_file', { path: config + '/../../../etc/passwd' }));
    await forbidden(q.invoke('plugin:fs|read_file', { path: '../secret', options: { baseDir: 'AppConfig' } }));
    await forbidden(q.invoke('plugin:fs|read_file', { path: '/etc/passwd' }));
  });

  await test('the Quillora documents folder can be made and listed, not written', async () => {
    await forbidden(q.invoke('plugin:fs|mkdir', { path: docs, options: { recursive: true } }));
    // The documents folder itself is made outside the page, as the user's system has it.
    const quillora = docs + '/Quillora';
    await forbidden(q.invoke('plugin:fs|read_dir', { path: docs }));
    eq(await q.invoke('plugin:fs|exists', { path: quillora }), false);
    const made = await reason(q.invoke('plugin:fs|mkdir', { path: quillora }));
    assert(!String(made).startsWith('forbidden'), 'mkdir of Quillora is allowed: ' + made);
    await forbidden(write(quillora + '/chart.quillora', 'x'));
    await forbidden(q.invoke('plugin:fs|remove', { path: quillora + '/chart.quillora' }));
    await forbidden(q.invoke('plugin:fs|read_file', { path: docs + '/other.txt' }));
    // Reading inside the folder passes the scope (the file is simply missing).
    const missing = await reason(q.invoke('plugin:fs|read_file', { path: quillora + '/none.quillora' }));
    assert(String(missing).startsWith('failed to open'), String(missing));
  });
});
