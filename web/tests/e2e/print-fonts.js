// The print fonts travel with the program's own assets under the names the
// print code asks for, and this web view has the zlib compressor the PDF
// writer uses when a caller gives none.
run(async () => {
  for (const file of ['SchibstedGrotesk-Regular.ttf', 'SchibstedGrotesk-SemiBold.ttf', 'IBMPlexMono-Regular.ttf', 'IBMPlexMono-Bold.ttf']) {
    await test(`print font ${file} is served`, async () => {
      const answer = await fetch(`fonts/print/${file}`);
      eq(answer.ok, true, `HTTP ${answer.status}`);
      const bytes = new Uint8Array(await answer.arrayBuffer());
      assert(bytes.length > 10000, `only ${bytes.length} bytes`);
      eq(Array.from(bytes.subarray(0, 4)).join(' '), '0 1 0 0');
    });
  }
  await test('the web view compresses to the zlib format', async () => {
    assert(typeof CompressionStream === 'function', 'no CompressionStream');
    const data = new TextEncoder().encode('0 0 0 rg 1 2 3 4 re f\n'.repeat(50));
    const stream = new Blob([data]).stream().pipeThrough(new CompressionStream('deflate'));
    const packed = new Uint8Array(await new Response(stream).arrayBuffer());
    eq(packed[0], 0x78);
    assert(packed.length < data.length, 'not smaller');
  });
});
