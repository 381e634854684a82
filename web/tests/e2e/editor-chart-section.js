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
});
