// The window shows a new chart in its own view with the editor, and a mouse
// stroke over the canvas paints squares of the chart.
run(async () => {
  await test('a new chart opens in a view with the editor, and a mouse stroke paints it', async () => {
    const { docs, id, canvas } = await openNewChart('Stroke');
    assert(document.querySelector('[role=tab][aria-selected=true]'), 'no selected tab in the tab bar');
    await sleep(1000);
    const r = canvas.getBoundingClientRect();
    await mouseStroke(canvas, r.left + r.width / 2, r.top + r.height / 2, 10);
    let painted = 0;
    for (let t = 0; t < 3000 && !painted; t += 100) {
      painted = docs.getSnapshot().tabs.find((x) => x.id === id).doc.pattern.cells.filter((v) => v).length;
      if (!painted) await sleep(100);
    }
    assert(painted > 0, 'the stroke painted nothing');
    eq(docs.getSnapshot().tabs.find((x) => x.id === id).unsaved, true, 'the painted chart has unsaved work');
  });
});
