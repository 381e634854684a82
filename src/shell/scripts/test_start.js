// Injected at document start in builds with test hooks only.
(() => {
  window.__quilloraTestBuild = true;
  // When the page's first frame came, for the launch benchmark.
  requestAnimationFrame(() => {
    window.__quilloraFirstFrameAt = performance.now();
  });
  const send = (name, args) =>
    fetch('/ipc/' + encodeURIComponent(name), {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(args),
    });
  window.__quilloraTest = {
    done(result) {
      const r = result || {};
      const lines = Array.isArray(r.lines) ? r.lines.map(String) : [];
      return send('test_done', { passed: Number(r.passed) || 0, failed: Number(r.failed) || 0, lines });
    },
    // Resolves once the page's bridge is up.
    ready() {
      return new Promise((resolve) => {
        const check = () => (window.__quillora ? resolve(window.__quillora) : setTimeout(check, 10));
        check();
      });
    },
  };
})();
