// Reading a chart's rows aloud in the real window: the rows of a chart
// drawn with the real mouse are read from the instructions panel through the
// system voice, N from the X server steps, the microphone button opens the
// WAV microphone whose "next row" moves the reader on, and a real click on
// the status bar's "Listening" closes it.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  // Voice commands are a remote switch; this run turns it on for itself.
  const config = core.remoteConfig.config.bind(core.remoteConfig);
  core.remoteConfig.config = () => {
    const c = config();
    return { ...c, flags: { ...c.flags, voiceCommands: { enabled: true, quietMinutes: 10 } } };
  };
  core.settings.update((s) => ({ ...s, readAloud: { ...s.readAloud, rate: 2, listenSensitivity: 'relaxed' } }));
  const offset = await calibratePointer();
  let tab = null;
  const bar = () => document.querySelector('#panel-' + tab.id + ' [data-reading-bar]');
  const title = () => bar()?.querySelector('h3')?.textContent ?? '';
  const button = (name) => [...(bar()?.querySelectorAll('button') ?? [])].find((b) => b.textContent.trim() === name);

  await test('a chart started on the start screen and drawn on with the mouse', async () => {
    tab = await startDrawnChart(docs, offset);
  });

  await test('Read rows aloud reads row 1 from the instructions panel through the system voice', async () => {
    const open = await need('the Instructions button', () => document.querySelector('#panel-' + tab.id + ' .ql-side__action[aria-label="Instructions"]'));
    await realClick(offset, open);
    await need('the rows', () => document.querySelector('#panel-' + tab.id + ' [role="listbox"][aria-label="Rows"]'));
    await core.registry.execute('readAloud.toggle');
    await need('row 1 read', () => title() === 'Reading row 1', 20000);
    // Spoken to its end: Pause goes grey again.
    await need('row 1 spoken', () => button('Pause')?.disabled === true, 30000);
  });

  await test('N from the X server reads row 2, B goes back', async () => {
    document.querySelector('#panel-' + tab.id + ' [role="listbox"][aria-label="Rows"]').focus();
    ask('key', 'n');
    await need('row 2', () => title() === 'Reading row 2', 15000);
    ask('key', 'b');
    await need('row 1 again', () => title() === 'Reading row 1', 15000);
    await need('row 1 spoken', () => button('Pause')?.disabled === true, 30000);
    await sleep(1300); // past the echo window
  });

  await test('the microphone hears "next row": the bar shows row 2 and "Heard: next"', async () => {
    await realClick(offset, await need('the microphone button', () => button("Listen for 'next'")));
    await need('listening', () => document.querySelector('.ql-statusbar__listening'), 15000);
    await need('row 2 by voice', () => title() === 'Reading row 2', 20000);
    await need('what was heard', () => bar().textContent.includes('Heard: next'), 2000);
  });

  await test("a click on the status bar's Listening closes the microphone", async () => {
    const listening = await need('the Listening button', () => document.querySelector('.ql-statusbar__listening'));
    eq(listening.title, 'Listening for voice commands. Click to stop.');
    await realClick(offset, listening);
    await need('the button gone', () => !document.querySelector('.ql-statusbar__listening'), 5000);
    assert(button("Listen for 'next'"), 'the microphone button offers to listen again');
    await core.registry.execute('readAloud.stop');
    await need('the bar gone', () => !bar(), 5000);
  });
});
