// The web API relay through the real channel: granted to the page, refusing
// requests outside its safe form before anything leaves the machine.
run(async (q) => {
  await test('api_request refuses a path outside the web API', async () => {
    const e = await rejection(
      q.invoke('api_request', { request: { method: 'GET', path: '/api/v1/users', bearer: 'secret-123' } }),
    );
    eq(e.kind, 'forbidden');
    assert(!JSON.stringify(e).includes('secret-123'), 'the bearer stays out of the failure');
  });

  await test('api_request refuses other methods and absolute addresses', async () => {
    eq((await rejection(q.invoke('api_request', { request: { method: 'PATCH', path: '/api/v1/config' } }))).kind, 'forbidden');
    const absolute = { method: 'GET', path: 'https://elsewhere.example/api/v1/config' };
    eq((await rejection(q.invoke('api_request', { request: absolute }))).kind, 'forbidden');
  });

  await test('api_request without its record answers the argument error', async () => {
    const e = await rejection(q.invoke('api_request', {}));
    assert(String(e).startsWith('invalid args `request` for command `api_request`'), String(e));
  });
});
