// My yarn after a restart: the yarn added before is still listed.
run(async () => {
  await openNewChart('Yarn again');
  window.__quilloraCore.registry.execute('color.myYarn');
  await test('the own yarn added in the first run is listed', async () => {
    const shown = await waitFor(() => document.querySelector('[role="dialog"][data-kind="myYarn"]')?.textContent.includes('Heather blue'), 20000);
    assert(shown, 'not listed');
  });
});
