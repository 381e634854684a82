// The interface comes up on its defaults although settings.json is no file
// to read (a FIFO or a socket put in its place): never a blank window, and
// not the failure screen either.
run(async () => {
  for (let t = 0; t < 15000 && !document.querySelector('.ql-app'); t += 100) await sleep(100);
  await test('the interface starts on defaults, not on the failure screen', () => {
    assert(document.querySelector('.ql-app'), 'no interface');
    assert(!document.querySelector('.ql-crash'), 'the failure screen is shown');
  });
});
