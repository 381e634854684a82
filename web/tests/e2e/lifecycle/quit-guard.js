// Termination requests in the real window: SIGTERM asks the page with
// "quit-requested"; the page's acknowledgement and "no" keep the program
// running, and the next request asks again. The layer script sends the
// signals when this page prints its marks.
run(async (q) => {
  const asked = [];
  q.listen('quit-requested', async (payload) => {
    asked.push(payload);
    await q.invoke('quit_ack');
    await q.invoke('quit_reply', { approved: false });
  });
  const waitFor = async (check, ms = 20000) => {
    for (let t = 0; t < ms && !check(); t += 50) await sleep(50);
    return check();
  };

  console.log('QUILLORA-E2E-QUIT-1');
  await test('SIGTERM sends "quit-requested" with no payload', async () => {
    assert(await waitFor(() => asked.length === 1), 'not asked');
    eq(asked[0], null);
  });

  await test('answered no, the program keeps running past the watchdog time', async () => {
    await sleep(11000);
    eq(asked.length, 1);
  });

  console.log('QUILLORA-E2E-QUIT-2');
  await test('the next SIGTERM asks again', async () => {
    assert(await waitFor(() => asked.length === 2), 'not asked again');
  });
});
