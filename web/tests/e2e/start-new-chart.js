// The new-chart road in the real window: Ctrl+N, the Crochet card, a custom
// size typed into the form, Start blank, and a chart tab with that size.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const docs = window.__quilloraCore.documents;
  const waitFor = async (what, probe) => {
    for (let t = 0; t < 10000; t += 50) {
      const value = probe();
      if (value) return value;
      await sleep(50);
    }
    throw new Error('timed out waiting for ' + what);
  };
  const type = (input, text) => {
    // React listens for the input event after the value changes through the native setter.
    const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    set.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };

  await test('Ctrl+N, Crochet, a custom 120 × 90 graphghan, Start blank: a chart tab of that size opens', async () => {
    await waitFor('the start tab', () => document.querySelector('.ql-shome'));
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'n', ctrlKey: true, bubbles: true, cancelable: true }));
    (await waitFor('the crochet card', () => document.querySelector('[data-card="crochet"]'))).click();
    const form = await waitFor('the form', () => document.querySelector('.ql-newchart'));
    form.querySelector('[data-option="graphghan"]').click();
    (await waitFor('the custom size', () => form.querySelector('[data-option="custom"]'))).click();
    const [width, height] = await waitFor('the size fields', () => {
      const inputs = form.querySelectorAll('input');
      return inputs.length === 2 ? [...inputs] : null;
    });
    type(width, '120');
    type(height, '90');
    await waitFor('the size line', () => form.querySelector('[data-testid="chart-size"]').textContent === '120 × 90 blocks');
    form.querySelector('button[type="submit"]').click();
    const tab = await waitFor('the chart tab', () => docs.getSnapshot().tabs.find((t) => t.kind === 'chart' && t.doc));
    const p = tab.doc.pattern;
    eq([p.craft, p.grid.cols, p.grid.rows, tab.name], ['graphghan', 120, 90, 'Graphghan 1']);
    eq(docs.getSnapshot().activeId, tab.id, 'the chart is the active tab');
    assert(!docs.getSnapshot().tabs.some((t) => t.kind === 'start'), 'the chart took the start tab');
    await waitFor('the chart view', () => document.querySelector('#panel-' + tab.id + ' canvas'));
  });
});
