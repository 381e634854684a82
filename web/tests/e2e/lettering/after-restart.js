// After a restart the motif and the fonts saved in the first run are in the
// library panel beside the built-in borders.
run(async () => {
  const { id } = await openNewChart('Lettering again', 'crossStitch');
  await sleep(800);
  const panel = document.querySelector('#panel-' + id);
  await waitFor(() => window.__quilloraCore.registry.get('objects.library'), 10000);
  window.__quilloraCore.registry.execute('objects.library');
  await test('the saved motif and the built-in borders are in the library', async () => {
    assert(await waitFor(() => panel.querySelector('[aria-label="Use Checks"]'), 20000), 'no saved motif');
    assert(panel.querySelector('[aria-label="Use Chain Link"]'), 'no built-in border');
  });
  await test('the font made and the one opened from its shared file are in the library', async () => {
    assert(panel.querySelector('[aria-label="Use Blocky"]'), 'no font Blocky');
    assert(panel.querySelector('[aria-label="Use Blocky 2"]'), 'no font Blocky 2');
  });
});
