// Calls still running when the page reloads are answered to nobody; the
// reloaded page's calls work. The script runs again after the reload.
if (!sessionStorage.getItem('reloaded')) {
  sessionStorage.setItem('reloaded', '1');
  window.__quilloraTest.ready().then((q) => {
    q.invoke('test_delay', { ms: 600, value: 'late' });
    q.invoke('test_echo_raw', new Uint8Array(1 << 20), { headers: { 'x-ql-job': '1', 'x-ql-width': '1', 'x-ql-height': '1' } });
    setTimeout(() => location.reload(), 50);
  });
} else {
  run(async (q) => {
    await test('after a reload with calls in flight, new calls are answered', async () => {
      await sleep(800);  // the earlier page's calls finish meanwhile
      eq(await q.invoke('test_delay', { ms: 1, value: 'fresh' }), 'fresh');
      eq(await q.invoke('platform_info'), { os: 'linux' });
    });
  });
}
