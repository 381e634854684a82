// The chart section and the size dialogs in the browser, by keys and pointer.
// Leaves the chart as it found it (its steps are undone at the end).

export async function chartSectionChecks(page, { test, eq, ok }) {
  const cells = () => page.evaluate(() => window.__editor.cells());
  const labels = () => page.evaluate(() => window.__editor.labels());
  const panel = page.getByRole('complementary');
  const retype = async (text) => {
    await page.keyboard.press('Control+A');
    await page.keyboard.type(text);
  };

  await test('the size form: the chart row opens the section, arrows move the anchor, Apply resizes around it', async () => {
    const before = await cells();
    await panel.getByRole('button', { name: /^Chart settings:/ }).click();
    await panel.getByRole('button', { name: 'Change size…' }).click();
    const width = panel.getByRole('textbox', { name: 'Width' });
    eq(await width.evaluate((el) => el === document.activeElement), true, 'width has the focus');
    await retype('2001');
    ok(await panel.getByText('Charts can be up to 2,000 × 2,000 blocks.').isVisible(), 'limit named');
    eq(await panel.getByRole('button', { name: 'Apply' }).isDisabled(), true, 'Apply disabled');
    await retype('43');
    const anchors = panel.getByRole('radiogroup', { name: 'Add or remove from' });
    eq(await anchors.getByRole('radio', { checked: true }).getAttribute('aria-label'), 'Bottom', 'bottom centre by default');
    await anchors.getByRole('radio', { checked: true }).focus();
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowUp');
    eq(await anchors.getByRole('radio', { checked: true }).getAttribute('aria-label'), 'Center', 'moved to the centre');
    eq(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Center', 'focus follows');
    await panel.getByRole('button', { name: 'Apply' }).click();
    eq((await labels()).at(-1), 'Changed size to 43 × 30', 'one step');
    const after = await cells();
    eq(after.length, 43 * 30, 'new size');
    // Three columns centred: one on the left, two on the right.
    const moved = before.every((v, i) => after[Math.floor(i / 40) * 43 + (i % 40) + 1] === v);
    ok(moved, 'old squares one column to the right');
    ok(await panel.getByText(/43 × 30 blocks/).first().isVisible(), 'section shows the new size');
  });

  await test('add rows and columns: Escape cancels, Enter adds, a press outside cancels; focus comes back', async () => {
    const steps = (await labels()).length;
    const sizeButton = panel.getByRole('button', { name: 'Change size…' });
    await sizeButton.focus();
    await page.evaluate(() => window.__editor.run('chart.addRowsColumns'));
    const dialog = page.getByRole('dialog', { name: 'Add rows and columns' });
    await dialog.waitFor();
    eq(await dialog.getByRole('button', { name: 'Add' }).isDisabled(), true, 'nothing to add yet');
    await retype('2');
    ok(await dialog.getByText(/New size: 43 × 32 blocks/).isVisible(), 'new size');
    await page.keyboard.press('Escape');
    eq(await dialog.count(), 0, 'closed');
    eq((await labels()).length, steps, 'no step');
    eq(await sizeButton.evaluate((el) => el === document.activeElement), true, 'focus returned');

    await page.evaluate(() => window.__editor.run('chart.addRowsColumns'));
    await dialog.waitFor();
    await page.keyboard.press('Tab');
    await retype('1');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    eq(await page.evaluate(() => document.activeElement?.closest('[role="dialog"]') !== null), true, 'Tab stays inside');
    await page.keyboard.press('Enter');
    eq(await dialog.count(), 0, 'closed after adding');
    eq((await labels()).at(-1), 'Added rows and columns');
    eq((await cells()).length, 43 * 31, 'one row at the bottom');

    await page.evaluate(() => window.__editor.run('chart.addRowsColumns'));
    await dialog.waitFor();
    await page.mouse.click(60, 400);
    eq(await dialog.count(), 0, 'a press outside cancels');
    eq((await cells()).length, 43 * 31, 'nothing added');

    await page.evaluate(() => { window.__editor.run('edit.undo'); window.__editor.run('edit.undo'); });
    eq((await cells()).length, 40 * 30, 'undone');
    await panel.getByRole('button', { name: 'Back' }).click();
  });
}
