// The reader and the listener in the real window: a three-row source is read
// through the system synthesizer, "next row" from the WAV microphone moves
// the reader to row 2, and the open-microphone registry ends the session.
run(async (q) => {
  const services = await window.__quilloraModules.services();
  const voice = await window.__quilloraModules.voice();
  const transport = { invoke: q.invoke, listen: q.listen };
  const speech = services.pageSpeech(services.createSpeechService(transport));
  const listen = services.appListen(voice.chooseListenService({ os: 'linux', native: services.createListenService(transport), readModel: () => q.invoke('voice_model_read') }));
  const registry = services.createMicRegistry();
  const prefs = { voice: null, rate: 2, unit: 'row', colors: 'names', listenSensitivity: 'relaxed', listenMode: 'open', listenNoticeSeen: false };
  const rows = ['3 red. 2 blue.', '4 green.', '1 white.'];
  let current = null;
  let reader;
  const source = {
    get count() {
      return rows.length;
    },
    get current() {
      return current;
    },
    goTo(i) {
      current = i;
      setTimeout(() => reader.onCurrentChanged(i), 0);
    },
    spoken: (i) => ({ line: `Row ${i + 1}`, kind: 'row', number: i + 1, head: `Row ${i + 1}.`, steps: [rows[i]], tail: [] }),
    lastLine: 'That was the last row.',
    endOfLine: (line) => `End of ${line}.`,
    sample: 'This is how your rows will sound.',
  };
  reader = new voice.ReadAloudReader({ source, speech, prefs: () => prefs, window });
  const spoken = [];
  const speak = speech.speak.bind(speech);
  speech.speak = (text, options) => (spoken.push(text), speak(text, options));

  await test('the reader reads the first row through the system voice', async () => {
    reader.start();
    await waitFor(() => reader.getState().phase === 'speaking', 15000);
    const voices = reader.getState().voices;
    assert(voices.length > 0 && voices.every((v) => v.source === 'native'), 'voices: ' + JSON.stringify(voices.slice(0, 3)));
    await waitFor(() => reader.getState().phase === 'idle', 20000);
    eq([reader.getState().row, reader.getState().notice], [0, null]);
    eq(spoken, ['Row 1.', '3 red. 2 blue.']);
  });

  const texts = {
    'readAloud.listen.words.next': 'next | next row | next color',
    'readAloud.listen.words.back': 'back | go back',
    'readAloud.listen.words.stopListening': 'stop listening',
  };
  const listener = new voice.VoiceCommandListener({
    listen,
    reader,
    prefs: () => prefs,
    phrases: (key) => texts[key],
    lang: 'en-US',
    quietMinutes: 10,
    onListening: (stop) => registry.set('tab-1', stop),
  });

  await test('"next row" from the microphone moves the reader to row 2', async () => {
    await sleep(1300); // past the echo window of the first row
    await listener.start();
    eq(listener.getState().phase, 'listening');
    assert(registry.on, 'the registry has no open microphone');
    await waitFor(() => reader.getState().row === 1, 15000);
    eq([reader.getState().row, listener.getState().heard?.id], [1, 'next']);
  });

  await test('the registry stop ends the listening session', async () => {
    registry.stop();
    eq([listener.getState().phase, registry.on], ['off', false]);
    reader.stop();
    eq(reader.getState().phase, 'off');
  });
});
