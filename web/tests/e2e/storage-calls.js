// The shell's file service answers the calls the page's storage makes, in
// the shapes it reads: folders by name, a write to a temporary sibling renamed
// over the target, missing files named as such, listings and times.
run(async (q) => {
  const config = await q.invoke('plugin:path|resolve_directory', { directory: 'AppConfig' });

  await test('a text reaches its file through a temporary sibling and a rename', async () => {
    await q.invoke('plugin:fs|mkdir', { path: config + '/store', options: { recursive: true } });
    const target = config + '/store/settings.json';
    const temporary = target + '.abcd1234-1.tmp';
    const text = '{"théme":"dark"}';
    await q.invoke('plugin:fs|write_file', new TextEncoder().encode(text), {
      headers: { path: encodeURIComponent(temporary), options: JSON.stringify({}) },
    });
    await q.invoke('plugin:fs|rename', { oldPath: temporary, newPath: target });
    const answer = await q.invoke('plugin:fs|read_text_file', { path: target });
    eq(typeof answer === 'string' ? answer : new TextDecoder().decode(answer), text);
    const entries = await q.invoke('plugin:fs|read_dir', { path: config + '/store' });
    eq(entries.map((e) => [e.name, e.isFile, e.isDirectory]), [['settings.json', true, false]]);
    const info = await q.invoke('plugin:fs|stat', { path: target });
    assert(typeof info.mtime === 'number' && info.size === new TextEncoder().encode(text).length, JSON.stringify(info));
  });

  await test('a missing file is named as missing', async () => {
    const e = await rejection(q.invoke('plugin:fs|read_file', { path: config + '/store/none.json' }));
    assert(/no such file|not found|os error 2\b/i.test(String(e.message || e)), String(e));
  });
});
