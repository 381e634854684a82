// A damaged settings.json (bytes that are not UTF-8, a theme id that every
// object inherits) never breaks start-up: the window shows the interface on
// defaults and the file is copied aside byte for byte before anything is saved.
const HOSTILE = [
  ...new TextEncoder().encode('{"appearance":{"lightTheme":"__proto__","darkTheme":"constructor","showSplash":false},"x":"'),
  0xc3, 0x28, 0x22, 0x7d,
];
if (!sessionStorage.getItem('hostile-settings')) {
  sessionStorage.setItem('hostile-settings', '1');
  window.__quilloraTest.ready().then(async (q) => {
    const config = await q.invoke('plugin:path|resolve_directory', { directory: 'AppConfig' });
    await q.invoke('plugin:fs|mkdir', { path: config, options: { recursive: true } });
    await q.invoke('plugin:fs|write_file', new Uint8Array(HOSTILE), {
      headers: { path: encodeURIComponent(config + '/settings.json'), options: JSON.stringify({}) },
    });
    location.reload();
  });
} else {
  run(async (q) => {
    for (let t = 0; t < 10000 && !document.querySelector('.ql-app'); t += 100) await sleep(100);
    await test('the interface starts on defaults, not on the failure screen', () => {
      assert(document.querySelector('.ql-app'), 'no interface');
      assert(!document.querySelector('.ql-crash'), 'the failure screen is shown');
    });
    await test('the damaged file is copied aside byte for byte', async () => {
      const config = await q.invoke('plugin:path|resolve_directory', { directory: 'AppConfig' });
      const names = (await q.invoke('plugin:fs|read_dir', { path: config })).map((e) => e.name);
      const aside = names.find((n) => n.startsWith('settings.unreadable-'));
      assert(aside, `no copy aside among ${JSON.stringify(names)}`);
      const bytes = new Uint8Array(await q.invoke('plugin:fs|read_file', { path: `${config}/${aside}` }));
      eq(Array.from(bytes), HOSTILE);
    });
  });
}
