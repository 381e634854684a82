// Progress tracking in the real window, second run: the start screen shows
// the chart's percent; reopened, Track progress shows its three rows done.
// The layer script sets window.__progressPath before this file.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const docs = window.__quilloraCore.documents;
  await test('the start screen shows the chart at 30% done', async () => {
    await need('the percent on the start screen', () => document.querySelector('.ql-shome')?.textContent.includes('30% done'));
  });
  await test('reopened, Track progress shows three rows done', async () => {
    const id = await docs.openPath(window.__progressPath);
    assert(id, 'reopened');
    const panel = await need('the chart view', () => document.querySelector('#panel-' + id));
    await need('the reopened chart in front', () => docs.getSnapshot().activeId === id && panel.querySelector('canvas'));
    // The editor registers its commands once it is in front; press again if the first press came before that.
    let list = null;
    for (let i = 0; i < 5 && !list; i++) {
      (await need('the Track progress button', () => panel.querySelector('.ql-side__action[aria-label="Track progress"]'))).click();
      list = await waitFor(() => panel.querySelector('.ql-progress [role="listbox"]'), 3000) ? panel.querySelector('.ql-progress [role="listbox"]') : null;
    }
    assert(list, 'the progress view opened');
    await need('three rows checked', () => list.querySelectorAll('.ql-progress__check').length === 3);
    eq([...list.querySelectorAll('[role="option"]')].map((o) => !!o.querySelector('.ql-progress__check')).slice(0, 4), [true, true, true, false], 'the first three rows are done');
  });
});
