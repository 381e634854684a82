// The title-bar close button asks the page with "window-close-requested"
// and leaves the window open for the page to decide.
run(async (q) => {
  const asked = [];
  q.listen('window-close-requested', (payload) => asked.push(payload));
  await q.invoke('test_close_window');
  for (let t = 0; t < 5000 && asked.length === 0; t += 50) await sleep(50);
  await test('closing the window asks the page', () => eq(asked, [null]));
  await test('the window stays open until the page closes it', async () => {
    await sleep(300);
    const state = await q.invoke('test_window');
    eq(state.label, 'main');
  });
});
