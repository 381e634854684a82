// The start after a forging attempt, with a record an older version left in
// the local-data folder naming the home folder: the record is moved to the
// records folder, refused as a charts folder, and the page gains nothing.
run(async (q) => {
  const reason = (p) => rejection(p).then((e) => e);
  const home = window.__nativeHome;
  await test('the home folder is not the charts folder and stays out of reach', async () => {
    const info = await q.invoke('charts_folder_info', { probe: false });
    eq(info.chosen, false);
    const e = String(await reason(q.invoke('plugin:fs|read_dir', { path: home })));
    assert(e.startsWith('forbidden path'), e);
  });
});
