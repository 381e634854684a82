// The chart reader's module worker in the real window, under the page's
// content security policy (workers from the page itself or from blob: URLs):
// it loads, reports progress in order and reads the generated chart to its
// truth, the picture's buffer handed over.
run(async () => {
  const { source, width, height, rgba, truth } = __workerCase;
  const bytes = Uint8Array.from(atob(rgba), (c) => c.charCodeAt(0));
  const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  const worker = new Worker(url, { type: 'module' });
  const answers = [];
  const done = new Promise((resolve, reject) => {
    worker.onmessage = (e) => { answers.push(e.data); if (e.data.kind !== 'progress') resolve(e.data); };
    worker.onerror = (e) => reject(new Error('the worker failed: ' + (e.message || 'no message')));
    setTimeout(() => reject(new Error('the worker did not answer in 60 s')), 60000);
  });
  worker.postMessage({ id: 1, kind: 'read', width, height, rgba: bytes.buffer, options: { source: 'flat' } }, [bytes.buffer]);
  const handedOver = bytes.byteLength === 0;
  let last = null, failure = null;
  try { last = await done; } catch (e) { failure = e; }
  worker.terminate();

  await test('the worker loads under the content security policy and answers', async () => {
    assert(!failure, String(failure));
    eq(last.kind, 'result');
  });

  await test('progress arrives in order and the picture was handed over', async () => {
    eq(answers.filter((a) => a.kind === 'progress').map((a) => a.stage + ' ' + a.fraction),
      ['page 0', 'grid 0', 'grid 0.5', 'cells 0', 'cells 0.5', 'key 0', 'match 0', 'match 1']);
    assert(handedOver, 'the picture buffer is still usable after posting');
  });

  await test('the generated chart is read to its truth', async () => {
    const r = last.result;
    eq([r.grid.cols, r.grid.rows], [truth.cols, truth.rows]);
    assert(r.keyFound, 'no key found');
    eq(r.key.filter((e) => e.fromKey).length, truth.keySquares);
    // Cells agree up to a renaming of entries.
    const rename = new Map();
    let right = 0;
    truth.cells.forEach((t, i) => { const c = r.cells[i]; if (!rename.has(c)) rename.set(c, t); if (rename.get(c) === t) right++; });
    assert(right === truth.cells.length, `${truth.cells.length - right} cells differ from the truth`);
  });
});
