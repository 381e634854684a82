// Opened files in the real window: held until the page asks, held again
// after a reload until the new page asks, and sent as "open-files" once a
// page has asked. The layer script starts the second launches when this
// page prints its marks.
const phase = sessionStorage.getItem('lifecycle-phase') || 'first';

if (phase === 'first') {
  (async () => {
    const q = await window.__quilloraTest.ready();
    const pending = await q.invoke('take_pending_open_files');
    const again = await q.invoke('take_pending_open_files');
    sessionStorage.setItem('lifecycle-first', JSON.stringify({ pending, again }));
    sessionStorage.setItem('lifecycle-phase', 'reloaded');
    location.reload();
  })();
} else {
  run(async (q) => {
    const events = [];
    const links = [];
    q.listen('open-files', (p) => events.push(p));
    q.listen('deep-link', (p) => links.push(p));
    const first = JSON.parse(sessionStorage.getItem('lifecycle-first') || '{}');

    await test('files named at launch are answered once by take_pending_open_files', async () => {
      eq(first.pending, [window.__lifecycleHome + '/first.qlc']);
      eq(first.again, []);
    });

    await test('links the program was started with are answered, never taken as files', async () => {
      eq(await q.invoke('plugin:deep-link|get_current'), ['quillora:start/1']);
    });

    console.log('QUILLORA-E2E-RELOADED');
    await test('after a reload, a second launch is held until the new page asks', async () => {
      await sleep(2500);
      eq(events, [], 'no event while the new page has not asked');
      eq(await q.invoke('take_pending_open_files'), [window.__lifecycleHome + '/chart one.qlc']);
    });

    console.log('QUILLORA-E2E-LISTENING');
    await test('a second launch then reaches the page as "open-files"', async () => {
      assert(await waitFor(() => events.length > 0, 20000), 'no open-files event');
      eq(events, [{ paths: [window.__lifecycleHome + '/chart two.qlc'], source: 'second-instance' }]);
    });

    await test('a link in any letter case from a second launch reaches the page as "deep-link"', async () => {
      assert(await waitFor(() => links.length > 0, 20000), 'no deep-link event');
      eq(links, [['QUILLORA:open/abc']]);
    });
  });
}
