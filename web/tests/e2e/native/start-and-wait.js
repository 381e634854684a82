// A plain start: long enough for the launch sweep's thread to do its work.
run(async (q) => {
  await test('the program starts', async () => {
    eq(await q.invoke('platform_info'), { os: 'linux' });
    await sleep(1500);
  });
});
