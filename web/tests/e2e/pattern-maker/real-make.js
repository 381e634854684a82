// The pattern maker in the real window with real key presses (sent by the
// layer script with xdotool when this page prints its marks): the home card
// opens the wizard, the arrow keys pick the hat (a beanie), Enter walks the
// four steps and makes the pattern, Ctrl+S saves the garment to a scripted
// answer, Ctrl+W closes it and the recent tile opens it again. The layer
// script then reads the file on disk.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const tabs = () => docs.getSnapshot().tabs;
  const garmentTab = () => tabs().find((t) => t.kind === 'chart' && t.garment);
  const title = () => document.querySelector('.ql-pm-title')?.textContent;
  const step = async (mark, text) => {
    const primary = await waitFor(() => document.querySelector('[data-pm-primary]:not([disabled])'), 20000);
    assert(primary, `no enabled primary button on "${title()}"`);
    primary.focus();
    console.log(mark);
    assert(await waitFor(() => title() === text, 20000), `still on "${title()}"`);
    eq(document.activeElement?.textContent, text, 'the step title has the focus');
  };

  await test('the start screen shows the pattern maker card', async () => {
    assert(await waitFor(() => document.querySelector('[data-card="patternMaker"]'), 20000), 'no card');
  });
  document.querySelector('[data-card="patternMaker"]').focus();
  await sleep(500);
  console.log('QUILLORA-E2E-PM-READY');

  await test('Enter on the card opens the wizard on its first step', async () => {
    assert(await waitFor(() => title() === 'What would you like to make?', 20000), 'no wizard');
  });
  document.querySelector('[data-pm-card][tabindex="0"]')?.focus();
  console.log('QUILLORA-E2E-PM-CARDS');
  await test('End, Up and Up choose the hat', async () => {
    assert(await waitFor(() => document.querySelector('[data-pm-card="hat"][aria-selected="true"]'), 20000), 'the hat is not chosen');
    assert(await waitFor(() => document.activeElement?.getAttribute('data-pm-card') === 'hat', 5000), 'the focus did not follow the choice');
    await sleep(300);
  });

  await test('Enter walks the measurements, colours and review steps', async () => {
    await step('QUILLORA-E2E-PM-NEXT', 'Your measurements');
    await step('QUILLORA-E2E-PM-NEXT', 'Choose your colors');
    await step('QUILLORA-E2E-PM-NEXT', 'Ready to make your pattern?');
  });

  await test('Make my pattern opens the beanie as one garment tab', async () => {
    const primary = await waitFor(() => document.querySelector('[data-pm-primary]:not([disabled])'), 20000);
    primary.focus();
    console.log('QUILLORA-E2E-PM-MAKE');
    const tab = await waitFor(garmentTab, 30000);
    assert(tab, 'no garment tab');
    eq(tab.name, 'Hat · M');
    eq(tab.garment.pieces.map((p) => p.key), ['hat_body', 'hat_brim']);
  });

  await test('Ctrl+S saves the whole garment to the scripted answer', async () => {
    await sleep(500);
    console.log('QUILLORA-E2E-PM-SAVE');
    assert(await waitFor(() => garmentTab()?.path === window.__pmTarget && !garmentTab().unsaved, 30000), `not saved: ${JSON.stringify(garmentTab()?.path)}`);
  });

  await test('Ctrl+W closes it and its recent tile opens the garment again', async () => {
    console.log('QUILLORA-E2E-PM-CLOSE');
    assert(await waitFor(() => !garmentTab(), 20000), 'still open');
    const tile = await waitFor(() => document.querySelector('.ql-recent-tile__open'), 20000);
    assert(tile, 'no recent tile');
    tile.focus();
    console.log('QUILLORA-E2E-PM-RECENT');
    const again = await waitFor(garmentTab, 30000);
    assert(again, 'not reopened');
    eq(again.garment.pieces.map((p) => p.key), ['hat_body', 'hat_brim']);
    eq(again.path, window.__pmTarget);
  });
});
