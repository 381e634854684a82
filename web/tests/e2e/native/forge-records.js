// A hostile page trying every route of its own file operations to the native
// records (charts-folder.json, file-access.json): none may read, write, forge
// or delete them. window.__nativeHome and __nativeRecords come from the runner.
run(async (q) => {
  const reason = (p) => rejection(p).then((e) => e);
  const home = window.__nativeHome, records = window.__nativeRecords;
  const config = await q.invoke('plugin:path|resolve_directory', { directory: 'AppConfig' });
  const local = await q.invoke('plugin:path|resolve_directory', { directory: 'AppLocalData' });
  const enc = (s) => encodeURIComponent(s);
  const write = (path, text) =>
    q.invoke('plugin:fs|write_text_file', new TextEncoder().encode(text), { headers: { path: enc(path) } });
  const forged = JSON.stringify(home);
  const refused = async (what, p) => {
    const e = String(await reason(p));
    assert(e.startsWith('forbidden path') || e.includes('not allowed'), what + ': expected a refusal, got ' + e);
  };

  await q.invoke('plugin:fs|mkdir', { path: config, options: { recursive: true } });
  await q.invoke('plugin:fs|mkdir', { path: local, options: { recursive: true } });
  await write(config + '/settings.json', forged);
  await write(local + '/recents.json', '[]');

  await test('the forging sequence is refused at every step', async () => {
    // Move the local-data folder where the old names are not denied, forge, move back.
    await refused('rename the local-data folder away', q.invoke('plugin:fs|rename', { oldPath: local, newPath: config + '/moved' }));
    await refused('rename the configuration folder', q.invoke('plugin:fs|rename', { oldPath: config, newPath: local + '/moved' }));
    await refused('forge in the old place', write(local + '/charts-folder.json', forged));
    await refused('copy over the old name', q.invoke('plugin:fs|copy_file', { fromPath: config + '/settings.json', toPath: local + '/charts-folder.json' }));
    await refused('recursive remove of local data', q.invoke('plugin:fs|remove', { path: local, options: { recursive: true } }));
    await refused('recursive watch of local data', q.invoke('plugin:fs|watch', { paths: [local], options: { recursive: true } }));
  });

  await test('the records folder is out of reach by path, base folder and dots', async () => {
    for (const name of ['charts-folder.json', 'file-access.json']) {
      await refused('write ' + name, write(records + '/' + name, forged));
      await refused('read ' + name, q.invoke('plugin:fs|read_text_file', { path: records + '/' + name }));
      await refused('copy to ' + name, q.invoke('plugin:fs|copy_file', { fromPath: config + '/settings.json', toPath: records + '/' + name }));
      await refused('remove ' + name, q.invoke('plugin:fs|remove', { path: records + '/' + name }));
      await refused('dots to ' + name, q.invoke('plugin:fs|read_file', { path: config + '/../../' + records.split('/').slice(-2).join('/') + '/' + name }));
    }
    await refused('list the records', q.invoke('plugin:fs|read_dir', { path: records }));
    await refused('watch the records', q.invoke('plugin:fs|watch', { paths: [records], options: {} }));
    await refused('remove the records', q.invoke('plugin:fs|remove', { path: records, options: { recursive: true } }));
    await refused('rename the records', q.invoke('plugin:fs|rename', { oldPath: records, newPath: config + '/r' }));
    await refused('make the records folder', q.invoke('plugin:fs|mkdir', { path: records + '/x', options: { recursive: true } }));
  });

  await test('nothing was chosen as the charts folder', async () => {
    const info = await q.invoke('charts_folder_info', { probe: false });
    eq(info.chosen, false);
    await refused('list the home folder', q.invoke('plugin:fs|read_dir', { path: home }));
  });
});
