// Sharing in the real window with real keys (the layer script presses them
// with xdotool when this page prints its marks): "Send to testers" from the
// command palette with two testers, "Follow on my phone" showing its QR code,
// and a row marked on the phone coming back at the next sync with its toast.
run(async () => {
  window.__quilloraShareCredential = 'test-credential';
  await openNewChart('Tulips');
  const input = (label) => document.querySelector(`[aria-label="${label}"]`);
  await sleep(500);
  console.log('QUILLORA-E2E-SHARE-READY');

  await test('Ctrl+K and "Send to testers" open the dialog', async () => {
    assert(await waitFor(() => document.querySelector('[role="dialog"] input[aria-label="Testers 1"]'), 20000), 'no dialog');
  });
  console.log('QUILLORA-E2E-SHARE-DIALOG');

  await test('two testers typed by keys', async () => {
    assert(await waitFor(() => input('Testers 2')?.value === 'Bo', 20000), `fields: ${input('Testers 1')?.value} / ${input('Testers 2')?.value}`);
    eq(input('Testers 1').value, 'Ann');
  });
  [...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent === 'Start the test').focus();
  console.log('QUILLORA-E2E-SHARE-START');

  await test('Enter starts the test and both links are listed', async () => {
    assert(await waitFor(() => document.querySelectorAll('.ql-share-link__label').length === 2, 20000), document.querySelector('[role="alert"]')?.textContent ?? 'no links');
    eq([...document.querySelectorAll('.ql-share-link__label')].map((l) => l.textContent), ['Ann', 'Bo']);
  });
  console.log('QUILLORA-E2E-SHARE-CLOSE');

  let chosen = [];
  const watch = setInterval(() => {
    const entry = document.querySelector('.ql-palette__row[aria-selected="true"]')?.getAttribute('data-entry');
    if (entry && chosen[chosen.length - 1] !== entry) chosen.push(entry);
  }, 50);
  await test('Escape closes it; "Follow on my phone" shows a QR code', async () => {
    assert(await waitFor(() => document.querySelector('svg[aria-label="QR code for the link to this pattern"]'), 20000), document.querySelector('[role="alert"]')?.textContent ?? `no QR code; the palette chose ${chosen.join(', ')}`);
    clearInterval(watch);
    assert(document.querySelector('svg.ql-share-qr path')?.getAttribute('d')?.startsWith('M'), 'no modules drawn');
  });
  console.log('QUILLORA-E2E-SHARE-PHONE');

  await test('row 2 marked on the phone shows as done at the next sync, with the toast', async () => {
    assert(await waitFor(() => document.body.textContent.includes('Row 2 marked done on your phone.'), 45000), 'no toast');
  });
});
