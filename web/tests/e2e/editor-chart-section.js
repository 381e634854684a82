// The chart section in the real window: the chart row opens it, and the size
// form resizes the chart around the anchor as one step.
run(async () => {
  await test('resize a chart from the chart section', async () => {
    const { docs, id } = await openNewChart('Resize');
    await sleep(1000);
    const panel = document.querySelector('#panel-' + id);
    const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc;
    const button = (name) => [...panel.querySelectorAll('button')].find((b) => b.textContent.trim() === name || b.getAttribute('aria-label') === name);
    const row = [...panel.querySelectorAll('button')].find((b) => /^Chart settings:/.test(b.getAttribute('aria-label') || ''));
    assert(row, 'no chart row in the side panel');
    assert(/20 × 20 blocks/.test(row.textContent), 'the row shows the size');
    row.click();
    assert(await waitFor(() => button('Change size…')), 'the section opens');
    button('Change size…').click();
    assert(await waitFor(() => panel.querySelector('.ql-chartsize input')), 'the size form opens');
    const [width, height] = panel.querySelectorAll('.ql-chartsize input');
    const type = (input, value) => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    };
    type(width, '23');
    type(height, '21');
    await sleep(100);
    // Top left: the new columns go on the right and the new row at the bottom.
    [...panel.querySelectorAll('[role=radio]')].find((b) => b.getAttribute('aria-label') === 'Top left').click();
    await sleep(100);
    const before = doc().history.position;
    button('Apply').click();
    assert(await waitFor(() => doc().pattern.grid.cols === 23), 'the chart is 23 wide');
    eq(doc().pattern.grid.rows, 21, 'and 21 high');
    eq(doc().history.position, before + 1, 'one step');
    eq(doc().history.entries[before].label, 'Changed size to 23 × 21');
    assert(await waitFor(() => /23 × 21 blocks/.test(panel.querySelector('.ql-chartsection').textContent)), 'the section shows the new size');
  });
  await test('the square menu inserts rows through the insert dialog, which takes the focus and Enter', async () => {
    const { docs, id, canvas } = await openNewChart('Insert');
    await sleep(1000);
    // The opening splash takes Enter for itself while it shows: a key skips it, then it goes.
    keydown(document.body, 'Shift');
    assert(await waitFor(() => !document.querySelector('.ql-splash')), 'the splash stayed');
    const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc;
    const r = canvas.getBoundingClientRect();
    canvas.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + r.width / 2, clientY: r.top + r.height / 2, button: 2 }));
    await sleep(300);
    const entry = [...document.querySelectorAll('[role=menuitem]')].find((m) => m.textContent.trim() === 'Insert row above');
    assert(entry, 'no Insert row above in the square menu');
    entry.click();
    const dialog = () => document.querySelector('[role=dialog][data-kind=insertLines]');
    assert(await waitFor(() => dialog()), 'the insert dialog opens');
    assert(/^Insert rows above row \d+$/.test(dialog().querySelector('h2').textContent), 'titled with the row');
    assert(await waitFor(() => dialog().contains(document.activeElement)), 'the dialog has the focus');
    const input = dialog().querySelector('input');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, '3');
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await sleep(100);
    keydown(input, 'Enter');
    assert(await waitFor(() => doc().pattern.grid.rows === 23), 'three rows inserted');
    eq(doc().history.entries.map((e) => e.label), ['Inserted 3 rows']);
    eq(dialog(), null, 'the dialog closed');
  });
});
