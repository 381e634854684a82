// After a restart: another chart using the same yarn shows the price set before.
run(async () => {
  const { canvas } = await openNewChart('Price again');
  await waitFor(() => window.__quilloraCore.registry.get('color.materials'), 10000);
  const box = canvas.getBoundingClientRect();
  await mouseStroke(canvas, box.left + box.width / 2, box.top + box.height / 2, 3);
  await sleep(500);
  window.__quilloraCore.registry.execute('color.materials');
  await test('the price of Plum is there in another chart', async () => {
    const field = await waitFor(() => document.querySelector('.ql-materials input[aria-label="Price of one skein of Plum"]'), 20000);
    assert(field, 'no price field');
    assert(await waitFor(() => field.value === '4.5', 10000), `the field holds ${field.value}`);
  });
});
