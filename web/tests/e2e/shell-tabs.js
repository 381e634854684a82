// The tab bar and inline renaming in the real window, driven by keys and
// clicks on the page's own elements.

run(async () => {
  await waitFor(() => window.__quilloraCore, 15000);
  // The splash takes the keys while it plays.
  await waitFor(() => document.querySelector('.ql-app:not([aria-hidden])'), 15000);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const chart = await window.__quilloraModules.core();
  const make = (baseName) =>
    docs.createChart({ pattern: chart.createPattern({ craft: 'graphghan', cols: 10, rows: 10, palette: [] }), baseName });
  const first = await make('First');
  const second = await make('Second');
  const tabEl = (id) => document.getElementById('tab-' + id);

  await test('the arrow keys move between tabs and Enter switches to the focused one', async () => {
    assert(await waitFor(() => tabEl(second) && docs.getSnapshot().activeId === second), 'the second chart is not active');
    tabEl(second).focus();
    keydown(tabEl(second), 'ArrowLeft');
    eq(document.activeElement && document.activeElement.id, 'tab-' + first);
    keydown(document.activeElement, 'Enter');
    assert(await waitFor(() => docs.getSnapshot().activeId === first), 'Enter did not switch tabs');
    assert(await waitFor(() => !document.getElementById('panel-' + first).hidden), 'the chart view did not follow');
  });

  await test('a double click renames the tab inline; Enter commits the trimmed name', async () => {
    tabEl(first).dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    assert(await waitFor(() => document.querySelector('.ql-tab__rename')), 'no rename field');
    const field = document.querySelector('.ql-tab__rename');
    assert(document.activeElement === field, 'the field has no focus');
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    setter.call(field, '  Winter rug  ');
    field.dispatchEvent(new Event('input', { bubbles: true }));
    keydown(field, 'Enter');
    assert(await waitFor(() => docs.getSnapshot().tabs.find((t) => t.id === first).name === 'Winter rug'), 'not renamed');
    assert(await waitFor(() => tabEl(first) && tabEl(first).textContent.includes('Winter rug')), 'the tab shows the old name');
  });

  await test('the close button closes a tab', async () => {
    const before = docs.getSnapshot().tabs.length;
    const name = docs.getSnapshot().tabs.find((t) => t.id === second).name;
    const close = [...document.querySelectorAll('.ql-tab__close')].find((b) => b.getAttribute('aria-label') === 'Close ' + name);
    assert(close, 'no close button named "Close ' + name + '"');
    close.click();
    assert(await waitFor(() => docs.getSnapshot().tabs.length === before - 1), 'the tab stayed');
    assert(!tabEl(second), 'the tab element stayed');
  });
});
