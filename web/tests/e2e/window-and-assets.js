// The real window: its settings, the embedded page with its policy, and
// workers and WebAssembly served from the asset table.
run(async (q) => {
  await test('window "main" opens at 1280 x 800, centred, titled Quillora', async () => {
    const w = await q.invoke('test_window');
    eq([w.label, w.title, w.width, w.height], ['main', 'Quillora', 1280, 800]);
    // The test screen is 1920 x 1080.
    eq([w.x, w.y], [320, 140], 'position');
  });

  await test('the window does not shrink below 960 x 640', async () => {
    await q.invoke('test_resize_window', { width: 300, height: 200 });
    await sleep(400);
    const w = await q.invoke('test_window');
    assert(w.width >= 960 && w.height >= 640, 'size ' + w.width + ' x ' + w.height);
    await q.invoke('test_resize_window', { width: 1000, height: 700 });
    await sleep(400);
    const bigger = await q.invoke('test_window');
    eq([bigger.width, bigger.height], [1000, 700], 'a size above the minimum is kept');
  });

  await test('the page is served with the release policy and the shell script hashes', async () => {
    const r = await fetch('/index.html');
    eq(r.headers.get('content-type'), 'text/html');
    const csp = r.headers.get('content-security-policy') || '';
    const directives = Object.fromEntries(csp.split('; ').map((d) => [d.split(' ')[0], d.split(' ').slice(1)]));
    eq(directives['default-src'], ["'self'"]);
    eq(directives['object-src'], ["'none'"]);
    eq(directives['form-action'], ["'none'"]);
    eq(directives['style-src'], ["'self'", "'unsafe-inline'"], 'no nonce in style-src');
    const script = directives['script-src'];
    eq(script.slice(0, 2), ["'self'", "'wasm-unsafe-eval'"]);
    const hashes = script.slice(2);
    // event, channel and (test builds) test-start scripts
    eq(hashes.length, 3, 'hash count');
    assert(hashes.every((h) => /^'sha256-[A-Za-z0-9+/]{43}='$/.test(h) && h.length === 53), hashes.join(' '));
    assert(!(await (await fetch('/index.html')).text()).includes('<style'), 'index.html has no style element');
  });

  await test('the page is the built interface, not a file from disk', async () => {
    assert(location.href === 'app://main/index.html', location.href);
    assert(document.querySelector('#root') !== null);
    assert(document.querySelector('script[type=module]').getAttribute('src').includes('assets/'));
  });

  await test('an unknown asset path is answered with index.html', async () => {
    const r = await fetch('/assets/not-there-123.js');
    eq(r.status, 200);
    assert((await r.text()).includes('<div id="root">'));
  });

  await test('style attributes set on elements are laid out', async () => {
    const el = document.createElement('div');
    el.setAttribute('style', 'width: 123px; height: 45px; position: absolute');
    document.body.appendChild(el);
    eq([el.offsetWidth, el.offsetHeight], [123, 45]);
    el.remove();
  });

  await test('a module worker loads from the table', async () => {
    const worker = new Worker('/__test/probe-worker.js', { type: 'module' });
    const answer = await new Promise((resolve, reject) => {
      worker.onmessage = (e) => resolve(e.data);
      worker.onerror = (e) => reject(new Error('worker failed: ' + (e.message || 'error')));
      worker.postMessage(21);
      setTimeout(() => reject(new Error('worker timed out')), 5000);
    });
    worker.terminate();
    eq(answer, 42);
    eq((await fetch('/__test/probe-worker.js')).headers.get('content-type'), 'text/javascript');
  });

  await test('a WebAssembly module compiles from the table', async () => {
    const r = await fetch('/__test/probe.wasm');
    eq(r.headers.get('content-type'), 'application/wasm');
    const { instance } = await WebAssembly.instantiateStreaming(r);
    eq(instance.exports.add(2, 3), 5);
  });

  await test('inline script text is refused by the policy', async () => {
    window.__inlineRan = false;
    const s = document.createElement('script');
    s.textContent = 'window.__inlineRan = true;';
    document.head.appendChild(s);
    await sleep(50);
    eq(window.__inlineRan, false);
  });
});
