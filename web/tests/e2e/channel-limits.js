// The channel's limits, as a hostile page meets them: nesting, body sizes,
// names that are not commands, malformed number headers. Each is a clear
// error and the program goes on answering.
run(async (q) => {
  const reason = (p) => rejection(p).then((e) => String(e));

  await test('an 80,000-deep array is an argument error and the program lives on', async () => {
    const deep = '['.repeat(80000) + ']'.repeat(80000);
    const response = await fetch('/ipc/platform_info', { method: 'POST', headers: { 'content-type': 'application/json' }, body: deep });
    eq(response.status, 400);
    const text = await response.json();
    assert(text.includes('nested deeper than 256 levels'), text);
    eq(await q.invoke('platform_info'), { os: 'linux' });
  });

  await test('a JSON body over its cap is refused', async () => {
    const big = JSON.stringify({ path: 'x'.repeat(17 << 20) });
    const response = await fetch('/ipc/platform_info', { method: 'POST', headers: { 'content-type': 'application/json' }, body: big });
    eq(response.status, 400);
    assert((await response.json()).includes('is larger than the'), 'size refusal');
    eq(await q.invoke('platform_info'), { os: 'linux' });
  });

  await test('a raw body to a command that takes none is refused before it is read', async () => {
    const calls = [0, 1, 2].map(() =>
      fetch('/ipc/platform_info', { method: 'POST', headers: { 'content-type': 'application/octet-stream' }, body: new Uint8Array(32 << 20) }),
    );
    for (const response of await Promise.all(calls)) {
      eq(response.status, 400);
      assert((await response.json()).includes('is larger than the 0 bytes it may carry'), 'size refusal');
    }
    eq(await q.invoke('platform_info'), { os: 'linux' });
  });

  await test('a POST that names no command is not found, never the page', async () => {
    for (const path of ['/index.html', '/ipc/', '/ipc/%ZZ', '/ipc/a%2Fb', '/other']) {
      const response = await fetch(path, { method: 'POST', body: '{}' });
      eq(response.status, 404, path);
      eq(await response.json(), 'not found', path);
    }
  });

  await test('a malformed rid header is a clear argument error', async () => {
    const e = await reason(q.invoke('plugin:fs|write', new Uint8Array([1, 2]), { headers: { rid: 'abc' } }));
    eq(e, 'invalid args `rid` for command `plugin:fs|write`: header rid is not an unsigned 32-bit number');
  });
});
