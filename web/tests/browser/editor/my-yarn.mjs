// "My yarn" and the Yarn tab's stash line in the browser, by keys.

export async function myYarnChecks(page, { test, eq, ok }) {
  const strip = page.getByRole('listbox', { name: 'Colors' });
  const panel = page.getByRole('complementary', { name: 'Side panel' });
  const dialog = page.getByRole('dialog', { name: 'My yarn' });
  const lastToast = () => page.evaluate(() => window.__editor.toasts.at(-1));
  const press = async (locator, key = 'Enter') => {
    await locator.focus();
    await page.keyboard.press(key);
  };

  await test('the Yarn tab: "I have this" adds the colour, then names the amount and opens My yarn', async () => {
    await strip.getByRole('option', { name: /^Berry, color B/ }).focus();
    await page.evaluate(() => window.__editor.run('color.edit'));
    await panel.getByRole('tab', { name: 'Yarn' }).click();
    await press(panel.getByRole('button', { name: 'I have this' }));
    eq(await panel.getByText('In your yarn: 1 skein').count(), 1, 'the stash line');
    await press(panel.getByRole('button', { name: 'Change', exact: true }));
    eq(await dialog.count(), 1, 'Change opens My yarn');
  });

  await test('My yarn: search and tick a shade, step it down to gone and undo, nothing of the chart left to add', async () => {
    ok(/1 shade · about 1 skein/.test(await dialog.innerText()), 'the summary');
    const search = dialog.getByRole('searchbox', { name: 'Add yarn you have: a shade name, a number, or a yarn line' });
    await search.focus();
    await page.keyboard.type('fern');
    await press(dialog.getByRole('checkbox', { name: /Fern/ }), 'Space');
    eq(await dialog.getByRole('checkbox', { name: /Fern/ }).isChecked(), true, 'ticked');
    await search.fill('');
    eq(await dialog.getByRole('region', { name: 'Knotty Soft · worsted (medium, 4)' }).count(), 1, 'the line group');
    eq(await dialog.getByRole('region', { name: 'Your own yarn' }).count(), 1, 'own yarn last');
    await press(dialog.getByRole('button', { name: 'One skein more of Fern' }));
    eq(await dialog.getByRole('group', { name: 'Fern: 2 skeins' }).count(), 1, 'stepped up');
    const less = dialog.getByRole('button', { name: 'One skein less of Fern' });
    await press(less);
    await press(less);
    eq(await dialog.getByRole('group', { name: 'Fern: a bit left' }).count(), 1, 'a bit left');
    await press(less);
    eq(await lastToast(), 'Removed Fern', 'the removal toast');
    eq(await dialog.getByRole('group', { name: /^Fern/ }).count(), 0, 'gone');
    await page.evaluate(() => window.__editor.pressToastAction());
    eq(await dialog.getByRole('group', { name: 'Fern: a bit left' }).count(), 1, 'Undo brings it back');

    // Berry, the one colour the chart uses, is owned already (under its yarn's colour name, Rose).
    eq(await dialog.getByRole('button', { name: "Add this chart's colors" }).count(), 0, 'nothing of the chart to add');
  });

  await test('My yarn: dye lots hold skeins back from the stepper, and closing with Escape', async () => {
    await press(dialog.getByRole('button', { name: 'More for Rose' }));
    await press(dialog.getByRole('menuitem', { name: 'Dye lots…' }));
    const form = dialog.getByRole('form', { name: 'Dye lots · Rose' });
    await form.getByRole('textbox', { name: 'Lot number' }).fill('A12');
    await form.getByRole('spinbutton', { name: 'Skeins', exact: true }).fill('3');
    await form.getByRole('spinbutton', { name: 'Skeins with no lot number' }).fill('0');
    await press(form.getByRole('button', { name: 'Save' }));
    eq(await lastToast(), 'Saved the dye lots of Rose', 'saved');
    eq(await dialog.getByRole('group', { name: 'Rose: 3 skeins' }).count(), 1, 'count follows the lots');
    eq(await dialog.getByRole('button', { name: 'One skein less of Rose' }).isDisabled(), true, 'cannot step below the lots');
    await press(dialog.getByRole('button', { name: 'Lots of Rose' }));
    eq(await dialog.getByRole('list', { name: 'Lots of Rose' }).innerText(), 'Lot A12 · 3 skeins', 'the lots listed');
    ok(/Kept for this session only/.test(await dialog.innerText()), 'no file behind this page');
    await page.keyboard.press('Escape');
    eq(await dialog.count(), 0, 'Escape closes');
    await panel.getByRole('button', { name: 'Back', exact: true }).click();
  });
}
