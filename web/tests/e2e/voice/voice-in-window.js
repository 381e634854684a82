// Voice through the real window: a listen session on the WAV microphone hears
// "next row", and the system voice speaks a row to its WAV file.
run(async (q) => {
  await test('listen_available offers on-device English only', async () => {
    eq(await q.invoke('listen_available', { lang: 'en-US' }), 'linuxOnDevice');
    eq(await q.invoke('listen_available', { lang: 'de-DE' }), null);
  });

  await test('a session hears "next row" from the microphone', async () => {
    const events = [];
    const stop = q.listen('listen-event', (e) => events.push(e.event));
    const started = await q.invoke('listen_start', {
      lang: 'en-US',
      commands: [
        { id: 'next', phrases: ['next', 'next row'] },
        { id: 'back', phrases: ['back', 'go back'] },
      ],
    });
    eq(started.engine, 'linuxOnDevice');
    for (let t = 0; t < 15000 && !events.some((e) => e.type === 'heard'); t += 100) await sleep(100);
    stop();
    await q.invoke('listen_stop', { session: started.session });
    const heard = events.find((e) => e.type === 'heard');
    assert(heard, 'heard nothing: ' + JSON.stringify(events));
    eq([heard.id, heard.phrase], ['next', 'next row']);
  });

  await test('speech_speak answers done', async () => {
    eq(await q.invoke('speech_speak', { text: 'Row 12: 4 red, 3 blue', voice: null, rate: 1 }), 'done');
  });
});
