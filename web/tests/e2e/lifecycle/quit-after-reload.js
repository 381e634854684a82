// A page that acknowledged a quit question and then went away (a reload)
// must not leave the question open for ever: the next SIGTERM asks the new
// page. The layer script sends the signals when this page prints its marks.
if (!sessionStorage.getItem('asked-before-reload')) {
  window.__quilloraTest.ready().then((q) => {
    q.listen('quit-requested', async () => {
      await q.invoke('quit_ack');  // and never answers
      sessionStorage.setItem('asked-before-reload', '1');
      location.reload();
    });
    console.log('QUILLORA-E2E-QUIT-1');
  });
} else {
  run(async (q) => {
    const asked = [];
    q.listen('quit-requested', async (payload) => {
      asked.push(payload);
      await q.invoke('quit_ack');
      await q.invoke('quit_reply', { approved: false });
    });
    console.log('QUILLORA-E2E-QUIT-2');
    await test('after a reload with the question open, the next SIGTERM asks again', async () => {
      for (let t = 0; t < 20000 && asked.length === 0; t += 50) await sleep(50);
      eq(asked.length, 1);
    });
  });
}
