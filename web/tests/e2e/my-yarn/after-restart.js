// My yarn after a restart: the yarn added before is still listed.
run(async () => {
  await openNewChart('Yarn again');
  // The editor's commands join the window's registry once its view is up.
  await waitFor(() => window.__quilloraCore.registry.get('color.myYarn'), 10000);
  await sleep(500);
  window.__quilloraCore.registry.execute('color.myYarn');
  await test('the own yarn added in the first run is listed', async () => {
    const shown = await waitFor(() => document.querySelector('[role="dialog"][data-kind="myYarn"]')?.textContent.includes('Heather blue'), 20000);
    assert(shown, 'not listed');
  });
});
