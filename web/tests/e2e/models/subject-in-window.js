// Background removal through the real window: the raw picture request, its
// progress events in order and the "QLM1" mask frame, with tiny models from
// the test resource folder.
run(async (q) => {
  const picture = (width, height, paint) => {
    const data = new Uint8Array(width * height * 4);
    for (let y = 0; y < height; y++)
      for (let x = 0; x < width; x++) data.set(paint(x, y), (y * width + x) * 4);
    return data;
  };
  const headers = (job, width, height) => ({ 'x-ql-job': String(job), 'x-ql-width': String(width), 'x-ql-height': String(height) });

  await test('subject_find sends its stages in order and answers the mask frame', async () => {
    const events = [];
    const stop = q.listen('subject-progress', (p) => events.push(p));
    const body = picture(3, 2, (x) => (x === 0 ? [0, 0, 0, 255] : [255, 255, 255, 255]));
    const answer = await q.invoke('subject_find', body, { headers: headers(7, 3, 2) });
    for (let i = 0; i < 50 && events.length < 5; i++) await sleep(20);
    stop();
    eq(events, [
      { job: 7, stage: 'preparing', fraction: 0.05 },
      { job: 7, stage: 'loading', fraction: 0.1 },
      { job: 7, stage: 'finding', fraction: 0.2 },
      { job: 7, stage: 'finishing', fraction: 0.9 },
      { job: 7, stage: 'finishing', fraction: 1 },
    ]);
    assert(answer instanceof Uint8Array, 'bytes');
    eq(answer.length, 26);
    eq(String.fromCharCode(...answer.subarray(0, 4)), 'QLM1');
    const v = new DataView(answer.buffer, answer.byteOffset, answer.byteLength);
    eq([v.getUint32(4, true), v.getUint32(8, true), v.getFloat32(12, true), v.getFloat32(16, true)], [3, 2, 0, 1]);
    assert(answer[20] < 128 && answer[22] === 255, 'dark column is background: ' + Array.from(answer.subarray(20)));
  });

  await test('a second job keeps the model: no loading stage', async () => {
    const stages = [];
    const stop = q.listen('subject-progress', (p) => stages.push(p.job + ' ' + p.stage));
    await q.invoke('subject_find', picture(1, 1, () => [9, 9, 9, 255]), { headers: headers(8, 1, 1) });
    for (let i = 0; i < 50 && stages.length < 4; i++) await sleep(20);
    stop();
    eq(stages, ['8 preparing', '8 finding', '8 finishing', '8 finishing']);
  });

  await test("the page's subject client reads the mask and its progress", async () => {
    const services = await (await window.__quilloraModules.services()).services();
    const stages = [];
    const job = services.subject.find(
      { width: 2, height: 2, data: picture(2, 2, () => [200, 10, 10, 255]) },
      { onProgress: (stage, fraction) => stages.push(stage + ' ' + fraction) },
    );
    const answer = await job.done;
    eq([answer.mask.width, answer.mask.height, answer.mask.data.length], [2, 2, 4]);
    eq(stages.slice(0, 2), ['preparing 0.05', 'finding 0.2']);
  });

  await test('refusals come back as invalid before any work', async () => {
    const e = await rejection(q.invoke('subject_find', new Uint8Array(4), { headers: { 'x-ql-job': '1', 'x-ql-width': '1px', 'x-ql-height': '1' } }));
    eq(e, { kind: 'invalid', message: 'missing or bad x-ql-width header' });
    const size = await rejection(q.invoke('subject_find', new Uint8Array(0), { headers: headers(1, 0, 0) }));
    eq(size, { kind: 'invalid', message: 'picture must be 1\u20133000 px a side' });
  });

  await test('the image tools check their pictures and answer that no model ships', async () => {
    const missing = await rejection(q.invoke('ai_outline', picture(1, 1, () => [1, 2, 3, 255]), { headers: headers(1, 1, 1) }));
    eq(missing, { kind: 'unavailable', message: 'teed.onnx is missing' });
    const big = await rejection(q.invoke('ai_upscale', new Uint8Array(513 * 4), { headers: headers(2, 513, 1) }));
    eq(big, { kind: 'invalid', message: 'picture must be at most 512 px a side' });
    // Nothing marked: the picture comes back as it was, no model needed.
    const body = new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, 0, 127]);
    const same = await q.invoke('ai_remove_object', body, { headers: headers(3, 2, 1) });
    eq(String.fromCharCode(...same.subarray(0, 4)), 'QLI1');
    eq(Array.from(same.subarray(20)), [1, 2, 3, 4, 5, 6, 7, 8]);
  });

  await test('smart selection runs the stand-in models and refuses bad prompts before any work', async () => {
    eq(await q.invoke('ai_select_prepare', picture(2, 2, () => [0, 0, 0, 255]), { headers: headers(4, 2, 2) }), null);
    const mask = await q.invoke('ai_select_mask', { picture: 4, points: [{ x: 1, y: 1, keep: true }], rect: null });
    assert(mask instanceof Uint8Array, 'a mask frame');
    // "QLI1", 20 header bytes, then one byte a pixel: the dark picture is all selected.
    eq(Array.from(mask.slice(20)), [255, 255, 255, 255]);
    const many = Array.from({ length: 33 }, (_, i) => ({ x: i, y: i, keep: true }));
    eq(await rejection(q.invoke('ai_select_mask', { picture: 4, points: many, rect: null })), { kind: 'invalid', message: 'too many points' });
    eq(await rejection(q.invoke('ai_select_mask', { picture: 5, points: [[1, 1, true]] })), { kind: 'invalid', message: 'that picture is not prepared' });
  });

  await test('cancel and release answer null', async () => {
    eq(await q.invoke('subject_cancel', { job: 99 }), null);
    eq(await q.invoke('subject_release'), null);
    eq(await q.invoke('ai_cancel', { job: 1 }), null);
    eq(await q.invoke('ai_release'), null);
  });
});
