// Pointer moves over the editor page's chart, square by square, as a person's
// mouse would make them.

/** The screen centre of a square and a four-step drag between two squares. */
export function editorPointer(page) {
  const centre = (col, row) => page.evaluate(([c, r]) => window.__editor.centreOf(c, r), [col, row]);
  const drag = async (from, to) => {
    const a = await centre(...from), b = await centre(...to);
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    for (let k = 1; k <= 4; k++) await page.mouse.move(a.x + ((b.x - a.x) * k) / 4, a.y + ((b.y - a.y) * k) / 4);
    await page.mouse.up();
  };
  return { centre, drag };
}
