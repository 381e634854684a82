// With the interface running: closing the window saves the user's choices
// and closes the window, which ends the program.
run(async (q) => {
  for (let t = 0; t < 10000 && !document.querySelector('.ql-app'); t += 50) await sleep(50);
  // The root view installs its close handler in an effect after its first paint.
  await sleep(1000);
  console.log('QUILLORA-E2E-BOOTED');
  await q.invoke('test_close_window');
  await sleep(10000);
  await test('the window should have closed by now', () => assert(false, 'still open'));
});
