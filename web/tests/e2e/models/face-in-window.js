// Face detection through the real window with the shipped detectors: every
// run of a plan in one raw request, their raw outputs in one raw answer.
run(async (q) => {
  // A synthetic picture's tensors: planes R, G, B of each run, values −1..1.
  const tensors = (sizes) => {
    const total = sizes.reduce((n, s) => n + 3 * s * s, 0);
    const out = new Float32Array(total);
    let at = 0;
    for (const s of sizes)
      for (let c = 0; c < 3; c++)
        for (let y = 0; y < s; y++)
          for (let x = 0; x < s; x++) out[at++] = Math.cos((x + 2 * y + 40 * c) / s) * 0.8;
    return out;
  };

  await test('face_run answers anchors × 17 finite values for each run', async () => {
    const body = tensors([256, 128, 256]);
    const answer = await q.invoke('face_run', new Uint8Array(body.buffer), { headers: { 'x-ql-plan': 'full, short,full' } });
    assert(answer instanceof Uint8Array, 'bytes');
    eq(answer.length, (896 + 896 + 896) * 17 * 4);
    const values = new Float32Array(answer.slice().buffer);
    assert(values.every(Number.isFinite), 'finite values');
  });

  await test("the page's face client decodes the answer", async () => {
    const services = await (await window.__quilloraModules.services()).services();
    const run = (model, size) => ({ model, threshold: 0.6, x: 0, y: 0, width: size, height: size, scale: 1, ox: 0, oy: 0 });
    const faces = await services.face.find({ runs: [run('full', 256), run('short', 128)], tensors: tensors([256, 128]), width: 256, height: 256 });
    assert(Array.isArray(faces), 'a list of faces');
  });

  await test('a plan that does not match the body is refused', async () => {
    const e = await rejection(q.invoke('face_run', new Uint8Array(12), { headers: { 'x-ql-plan': 'short' } }));
    eq(e, { kind: 'invalid', message: 'face input bytes do not match the plan' });
    eq(await q.invoke('face_release'), null);
  });
});
