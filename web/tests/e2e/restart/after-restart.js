// Second launch, with a file handed over on the command line: the dark choice
// survived the restart, and the about box shows the platform word and the file.

run(async () => {
  await waitFor(() => window.__quilloraCore, 15000);
  const core = window.__quilloraCore;

  await test('the dark choice survived the restart', async () => {
    eq(core.settings.get().appearance.follow, 'dark');
    assert(await waitFor(() => document.documentElement.dataset.theme === core.settings.get().appearance.darkTheme), 'the window is not dark');
  });

  await test('the about box shows "linux" and the file handed over at launch', async () => {
    assert(await waitFor(() => core.diagnostics.get().openedFiles.length > 0), 'no file was handed over');
    await core.registry.execute('help.about');
    assert(await waitFor(() => document.querySelector('[role="dialog"][data-kind="about"] .ql-about__facts')), 'no about box');
    const facts = [...document.querySelectorAll('.ql-about__facts dt')].map((dt) => [dt.textContent, dt.nextElementSibling.textContent]);
    const fact = (name) => (facts.find(([n]) => n === name) || [])[1];
    eq(fact('Platform'), 'linux');
    assert(fact('Opened files').includes(window.__handedOver), `opened files: ${fact('Opened files')}`);
  });
});
