// A page that never acknowledges the quit question: the watchdog ends the
// program after 10 seconds. The layer script checks the exit and the log line.
run(async (q) => {
  q.listen('quit-requested', () => console.log('QUILLORA-E2E-ASKED'));
  console.log('QUILLORA-E2E-QUIT-1');
  await sleep(30000);
  await test('the program should have ended before this', async () => assert(false));
});
