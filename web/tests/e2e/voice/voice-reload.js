// A reload while the page listens and speaks: the old page's listen session
// and its speech end with it, and nothing of them reaches the new page. The
// microphone says "next row" two seconds after a session starts. The script
// runs again after the reload; the layer looks at the process meanwhile.
const commands = [
  { id: 'next', phrases: ['next', 'next row'] },
  { id: 'back', phrases: ['back', 'go back'] },
];
if (!sessionStorage.getItem('voice-reloaded')) {
  sessionStorage.setItem('voice-reloaded', '1');
  window.__quilloraTest.ready().then(async (q) => {
    const started = await q.invoke('listen_start', { lang: 'en-US', commands });
    sessionStorage.setItem('old-session', String(started.session));
    q.invoke('speech_speak', { text: 'Row 1: ' + 'four red, three blue, '.repeat(300), voice: null, rate: 0.5 }).catch(() => {});
    await sleep(700);
    location.reload();
  });
} else {
  run(async (q) => {
    const events = [];
    const stop = q.listen('listen-event', (e) => events.push(e));
    console.log('voice-reload: the new page is up');
    await test('no listen-event of the old page reaches the new one', async () => {
      // The old session's microphone says its command meanwhile.
      await sleep(5000);
      eq(events, []);
    });
    await test('the old session is over, and a new one hears the microphone', async () => {
      eq(await q.invoke('listen_stop', { session: Number(sessionStorage.getItem('old-session')) }), null);
      const started = await q.invoke('listen_start', { lang: 'en-US', commands });
      assert(await waitFor(() => events.length > 0, 15000), 'heard nothing');
      await q.invoke('listen_stop', { session: started.session });
      eq(events.filter((e) => e.session !== started.session), []);
    });
    stop();
  });
}
