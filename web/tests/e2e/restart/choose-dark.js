// First launch: Ctrl+, opens the settings and choosing Dark lands in
// settings.json; the layer script then starts the program again.

run(async () => {
  await waitFor(() => window.__quilloraCore, 15000);
  // The splash takes the keys while it plays.
  await waitFor(() => document.querySelector('.ql-app:not([aria-hidden])'), 15000);
  const core = window.__quilloraCore;
  await test('Ctrl+, opens the settings, and choosing Dark is written to settings.json', async () => {
    keydown(document.body, ',', { code: 'Comma', ctrlKey: true });
    assert(await waitFor(() => document.querySelector('[role="dialog"][data-kind="settings"]')), 'no settings dialog');
    const dark = [...document.querySelectorAll('[data-kind="settings"] label')].find((l) => l.textContent === 'Dark');
    assert(dark, 'no "Dark" choice');
    dark.querySelector('input').click();
    eq(core.settings.get().appearance.follow, 'dark');
    let text = null;
    for (let t = 0; t < 5000; t += 100) {
      text = await core.services.storage.readText('config', 'settings.json');
      if (text && JSON.parse(text).appearance.follow === 'dark') break;
      await sleep(100);
    }
    eq(JSON.parse(text).appearance.follow, 'dark', 'settings.json');
    assert(await waitFor(() => document.documentElement.dataset.theme === core.settings.get().appearance.darkTheme), 'the window kept its light theme');
  });
});
