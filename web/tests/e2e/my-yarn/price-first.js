// Materials and cost in the real window: a drawn chart, the view opened from
// the Colors menu by real keys, and a price typed with real keys. The layer
// script presses the keys when this page prints its marks.
const view = () => document.querySelector('.ql-materials');
const priceField = () => view()?.querySelector('input[aria-label="Price of one skein of Plum"]');

run(async () => {
  const { canvas } = await openNewChart('Price test');
  await sleep(500);
  const box = canvas.getBoundingClientRect();
  await mouseStroke(canvas, box.left + box.width / 2, box.top + box.height / 2, 6);
  await sleep(300);
  console.log('QUILLORA-E2E-PRICE-MENU');
  await test('Alt+O opens the Colors menu, and Down keys reach "Materials and cost"', async () => {
    assert(await waitFor(() => document.querySelector('[role="menu"][aria-label="Colors"]'), 20000), 'no Colors menu');
    console.log('QUILLORA-E2E-PRICE-DOWN');
    const active = () => document.querySelector('[role="menu"] .ql-menu__item--active')?.textContent ?? '';
    assert(await waitFor(() => active().startsWith('Materials and cost'), 30000), `stopped on ${active()}`);
  });
  console.log('QUILLORA-E2E-PRICE-CHOOSE');
  await test('Return opens the view on the drawn chart', async () => {
    assert(await waitFor(() => priceField(), 20000), `no price field; panel ${document.querySelector('.ql-side')?.getAttribute('data-view')}: ${(view()?.textContent ?? '').slice(0, 300)}`);
    const chooser = view().querySelector('select[aria-label="Money shown in"]') ?? [...view().querySelectorAll('label')].find((l) => l.textContent.startsWith('Money shown in'))?.querySelector('select');
    if (chooser) {
      // Without a currency for the region the chooser asks first; the price is what the keys type.
      chooser.value = 'GBP';
      chooser.dispatchEvent(new Event('change', { bubbles: true }));
      await sleep(300);
    }
    priceField().focus();
  });
  console.log('QUILLORA-E2E-PRICE-TYPE');
  await test('the price typed with a decimal comma and Return is kept', async () => {
    assert(await waitFor(() => priceField()?.value === '4.5', 30000), `the field holds ${priceField()?.value}`);
    assert(await waitFor(() => /Yarn for this project|Add a price/.test(view().textContent), 5000), 'no cost section');
  });
  window.__quilloraE2eCurrency = view().textContent.match(/\(([A-Z]{3})\)\./)?.[1] ?? '';
  console.log('QUILLORA-E2E-PRICE-CURRENCY ' + window.__quilloraE2eCurrency);
  await sleep(1500);
});
