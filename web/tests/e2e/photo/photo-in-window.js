// The picture worker in the real window: WebKitGTK decodes a generated PNG,
// its module worker converts it, and the cells match Node's; the picture's
// buffer is handed over and a replaced run answers cancelled.
run(async () => {
  const { source, png, digest, settings, width, height, portraitDigest, portraitSettings } = __photoCase;
  const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
  const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
  const canvas = document.createElement('canvas');
  canvas.width = bitmap.width; canvas.height = bitmap.height;
  const g = canvas.getContext('2d');
  g.drawImage(bitmap, 0, 0);
  const pixels = g.getImageData(0, 0, bitmap.width, bitmap.height).data;

  const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  const worker = new Worker(url, { type: 'module' });
  const answers = [];
  const finished = new Promise((resolve, reject) => {
    worker.onmessage = (e) => { answers.push(e.data); if (e.data.job === 3 && (e.data.type === 'result' || e.data.type === 'error')) resolve(e.data); };
    worker.onerror = (e) => reject(new Error('the worker failed: ' + (e.message || 'no message')));
    setTimeout(() => reject(new Error('the worker did not answer in 60 s')), 60000);
  });
  const image = { width: bitmap.width, height: bitmap.height, data: pixels };
  worker.postMessage({ type: 'load', image, seq: 1 }, [pixels.buffer]);
  const handedOver = pixels.byteLength === 0;
  worker.postMessage({ type: 'run', job: 1, settings });
  worker.postMessage({ type: 'run', job: 2, settings });
  // The portrait run waits its turn behind job 2, which finishes first.
  const job2 = new Promise((resolve) => {
    const check = () => { const a = answers.find((x) => x.job === 2 && x.type !== 'progress'); if (a) resolve(a); else setTimeout(check, 20); };
    check();
  });
  let last = null, failure = null;
  job2.then(() => worker.postMessage({ type: 'run', job: 3, settings: portraitSettings }));
  let portrait = null;
  try { portrait = await finished; last = answers.find((a) => a.job === 2 && a.type !== 'progress'); } catch (e) { failure = e; }
  worker.terminate();

  const fnv = (cells) => {
    let h = 0x811c9dc5;
    for (const v of cells) { h = Math.imul(h ^ (v & 255), 0x01000193); h = Math.imul(h ^ (v >> 8), 0x01000193); }
    return (h >>> 0).toString(16).padStart(8, '0');
  };

  await test('the worker loads under the content security policy and converts the picture', async () => {
    assert(!failure, String(failure));
    eq(last.type, 'result', JSON.stringify(last));
    eq([bitmap.width, bitmap.height], [width, height]);
    assert(handedOver, 'the picture buffer is still usable after posting');
  });

  await test("WebKitGTK's worker gives Node's cells", async () => {
    eq(fnv(last.result.cells), digest);
  });

  await test("a portrait-mode run in WebKitGTK's worker gives Node's cells", async () => {
    eq(portrait.type, 'result', JSON.stringify(portrait).slice(0, 300));
    eq(fnv(portrait.result.cells), portraitDigest);
  });

  await test('the replaced run answers cancelled or its own result, never after the newer one', async () => {
    const first = answers.findIndex((a) => a.job === 1 && a.type !== 'progress');
    const second = answers.findIndex((a) => a.job === 2 && a.type === 'result');
    assert(first >= 0 && first < second, 'job 1 was not settled before job 2');
  });
});
