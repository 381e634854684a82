#!/usr/bin/env node
// What each pointer move of a stroke costs the page, counted in headless
// Chromium on the editor's own test page with the 2000 × 2000 five-layer chart
// (?big): React commits and the components they rendered, DOM mutations and
// where they landed, style recalculations and layouts (CDP Performance), and
// the page's animation frames over the stroke. Counts, not times: the
// machine's load does not move them (the times beside them are the dev
// build's). `node bench/stroke-work.mjs [moves]`; PROFILE=1 adds the page's
// costliest functions by self time.
import { loadavg } from 'node:os';
import { withPage } from '../tests/browser/render/harness.mjs';

const MOVES = Number(process.argv[2] ?? 60);

// Installed before the page's scripts: React reports each commit to a
// devtools hook if one is there; a MutationObserver counts DOM changes.
const probe = () => {
  const counts = { commits: 0, rendered: new Map(), mutations: new Map(), on: false };
  window.__strokeProbe = counts;
  const nameOf = (f) => {
    const t = f.type;
    return typeof t === 'function' ? t.displayName || t.name || 'anonymous' : t && typeof t === 'object' ? (t.displayName || t.render?.name || t.type?.name || null) : null;
  };
  const walk = (fiber) => {
    const stack = [fiber];
    while (stack.length) {
      const f = stack.pop();
      // PerformedWork: the component's function ran in this commit.
      if ((f.flags & 1) && f.alternate) {
        const n = nameOf(f);
        if (n) counts.rendered.set(n, (counts.rendered.get(n) ?? 0) + 1);
      }
      if (f.sibling) stack.push(f.sibling);
      // Children left as they were (a bailed-out subtree) keep the flags of an earlier commit.
      if (f.child && (!f.alternate || f.child !== f.alternate.child)) stack.push(f.child);
    }
  };
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true, renderers: new Map(), isDisabled: false, checkDCE() {},
    inject(renderer) { this.renderers.set(1, renderer); return 1; },
    onScheduleFiberRoot() {}, onCommitFiberUnmount() {}, onPostCommitFiberRoot() {},
    onCommitFiberRoot(_id, root) {
      if (!counts.on) return;
      counts.commits++;
      walk(root.current);
    },
  };
  const describe = (node) => {
    const el = node.nodeType === 1 ? node : node.parentElement;
    if (!el) return '?';
    const named = el.closest('[class]');
    return `${el.tagName.toLowerCase()}${named ? '.' + String(named.className).split(' ')[0] : ''}`;
  };
  new MutationObserver((list) => {
    if (!counts.on) return;
    for (const m of list) {
      const key = `${m.type}${m.attributeName ? ':' + m.attributeName : ''} ${describe(m.target)}`;
      counts.mutations.set(key, (counts.mutations.get(key) ?? 0) + 1);
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
};

await withPage('tests/browser/editor/editor-page.html?big', async (page) => {
  await page.addInitScript(probe);
  await page.reload();
  await page.waitForFunction(() => window.__renderReady === true, null, { timeout: 120000 });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  await page.evaluate(() => {
    const ed = window.__editor;
    const c = ed.controller();
    c.zoomAt(16 / c.renderer.getViewport().zoom, 400, 300);
    c.setTool('draw');
  });
  await page.waitForTimeout(500);
  // A square left of the canvas's middle, so the stroke stays on the chart.
  const a = await page.evaluate(() => {
    const r = document.querySelector('.ql-editor__canvas').getBoundingClientRect();
    return { x: r.left + r.width * 0.2, y: r.top + r.height * 0.3 };
  });
  await page.mouse.move(a.x, a.y);
  await page.waitForTimeout(300);
  await page.mouse.down();
  await page.waitForTimeout(100);
  await page.evaluate(() => {
    const p = window.__strokeProbe;
    p.on = true;
    p.frames = 0;
    p.notices = new Map();
    window.__editor.controller().doc.subscribe((list) => {
      if (!p.on) return;
      const key = list.map((n) => n.kind).join('+');
      p.notices.set(key, (p.notices.get(key) ?? 0) + 1);
    });
    const tick = () => { if (p.on) { p.frames++; requestAnimationFrame(tick); } };
    requestAnimationFrame(tick);
  });
  const profile = process.env.PROFILE === '1';
  if (profile) { await cdp.send('Profiler.enable'); await cdp.send('Profiler.setSamplingInterval', { interval: 200 }); await cdp.send('Profiler.start'); }
  const before = await metrics();
  for (let k = 1; k <= MOVES; k++) {
    await page.mouse.move(a.x + k * 7, a.y + k * 3);
    await page.waitForTimeout(16);
  }
  const after = await metrics();
  if (profile) {
    const { profile: prof } = await cdp.send('Profiler.stop');
    // Self time by function (and the file it is in), the costliest first.
    const self = new Map();
    const byId = new Map(prof.nodes.map((n) => [n.id, n]));
    const dt = prof.timeDeltas;
    prof.samples.forEach((id, i) => {
      const n = byId.get(id);
      const f = n.callFrame;
      const key = `${f.functionName || '(anon)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}`;
      self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0) / 1000);
    });
    console.log('  self time (ms):', [...self].sort((x, y) => y[1] - x[1]).slice(0, 30).map(([k, v]) => `${k} ${v.toFixed(1)}`).join('\n    '));
  }
  const during = await page.evaluate(() => {
    const p = window.__strokeProbe;
    p.on = false;
    return { notices: [...p.notices], commits: p.commits, frames: p.frames, rendered: [...p.rendered].sort((x, y) => y[1] - x[1]), mutations: [...p.mutations].sort((x, y) => y[1] - x[1]) };
  });
  await page.mouse.up();
  const d = (k) => after[k] - before[k];
  const per = (v) => (v / MOVES).toFixed(2);
  console.log(`stroke of ${MOVES} moves on 2000 × 2000 (5 layers), per move: React commits ${per(during.commits)}, DOM mutations ${per(during.mutations.reduce((s, [, n]) => s + n, 0))}, style recalcs ${per(d('RecalcStyleCount'))}, layouts ${per(d('LayoutCount'))}; script ${per(d('ScriptDuration') * 1000)} ms, style ${per(d('RecalcStyleDuration') * 1000)} ms, layout ${per(d('LayoutDuration') * 1000)} ms; ${during.frames} frames; load ${loadavg().map((v) => v.toFixed(2)).join(' ')}`);
  console.log('  notices:', during.notices.map(([n, c]) => `${n}×${c}`).join(', '));
  console.log('  rendered:', during.rendered.slice(0, 25).map(([n, c]) => `${n}×${c}`).join(', ') || 'none');
  console.log('  mutations:', during.mutations.slice(0, 20).map(([n, c]) => `${n}×${c}`).join(', ') || 'none');
}, { readyTimeoutMs: 120000, prebundle: ['react', 'react-dom/client', 'react/jsx-dev-runtime'] });
