// The chart reader in the real window: the photo Node generated, read by the
// page's engine, gives Node's page, counts and mesh.
run(async () => {
  const { width, height, rgba, expected } = __chartCase;
  const bytes = Uint8Array.from(atob(rgba), (c) => c.charCodeAt(0));
  const read = __chartReader.readGrid({ width, height, data: bytes });

  await test('the page is found where Node found it', async () => {
    eq(read.pageFound, expected.pageFound);
    const off = Math.max(...read.pageQuad.flatMap((p, i) => [Math.abs(p[0] - expected.pageQuad[i][0]), Math.abs(p[1] - expected.pageQuad[i][1])]));
    assert(off < 1e-3, 'page corners differ by ' + off);
  });

  await test('the grid has Node\'s counts', async () => {
    assert(read.lines, 'no grid found');
    eq([read.lines.cols, read.lines.rows], [expected.cols, expected.rows]);
  });

  await test('every mesh node lies within 0.001 pixel of Node\'s', async () => {
    assert(read.nodes && read.nodes.length === expected.nodes.length, 'mesh sizes differ');
    let worst = 0;
    for (let i = 0; i < expected.nodes.length; i++) worst = Math.max(worst, Math.abs(read.nodes[i] - expected.nodes[i]));
    assert(worst < 1e-3, 'nodes differ by up to ' + worst + ' pixel');
  });
});
