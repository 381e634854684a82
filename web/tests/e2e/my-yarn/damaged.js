// My yarn with a damaged stash.json: the dialog says it was kept as a backup.
run(async () => {
  await openNewChart('Yarn damaged');
  // The editor's commands join the window's registry once its view is up.
  await waitFor(() => window.__quilloraCore.registry.get('color.myYarn'), 10000);
  await sleep(500);
  window.__quilloraCore.registry.execute('color.myYarn');
  await test('the dialog says the list could not be read and was saved as a backup copy', async () => {
    const said = await waitFor(() => document.querySelector('[role="dialog"][data-kind="myYarn"]')?.textContent
      .includes("Your yarn list couldn't be read. It was saved as a backup copy."), 20000);
    assert(said, 'no problem text');
  });
});
