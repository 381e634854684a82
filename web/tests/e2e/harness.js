// Put in front of every end-to-end script: a tiny test harness that reports
// through the shell's test hook.
const __results = { passed: 0, failed: 0, lines: [] };
const describeError = (e) => (e && e.message) || (typeof e === 'string' ? e : JSON.stringify(e));
async function test(name, fn) {
  try {
    await fn();
    __results.passed++;
    __results.lines.push('ok - ' + name);
  } catch (e) {
    __results.failed++;
    __results.lines.push('FAIL - ' + name + ': ' + describeError(e));
  }
}
function assert(condition, message) {
  if (!condition) throw new Error(message || 'assertion failed');
}
function eq(actual, expected, message) {
  const a = JSON.stringify(actual), b = JSON.stringify(expected);
  if (a !== b) throw new Error((message ? message + ': ' : '') + 'expected ' + b + ', got ' + a);
}
async function rejection(promise) {
  try {
    await promise;
  } catch (e) {
    return e;
  }
  throw new Error('expected a rejection');
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Polls `check` every 50 ms until it holds or `ms` have passed; answers its last value.
// A check that throws while the page is still mounting (an element not there
// yet) counts as not yet; only the last try lets its error through.
const waitFor = async (check, ms = 10000) => {
  const settled = () => {
    try {
      return check();
    } catch {
      return false;
    }
  };
  for (let t = 0; t < ms && !settled(); t += 50) await sleep(50);
  return check();
};
const keydown = (target, key, extra = {}) =>
  target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...extra }));
async function run(body) {
  try {
    const bridge = await window.__quilloraTest.ready();
    await body(bridge);
  } catch (e) {
    __results.failed++;
    __results.lines.push('FAIL - harness: ' + describeError(e));
  }
  await window.__quilloraTest.done(__results);
}
// A new 20 × 20 chart (crochet unless another craft is given) in its own view; answers its tab id and the editor's canvas.
async function openNewChart(baseName, craft = 'graphghan') {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const chart = await window.__quilloraModules.core();
  const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
  return openChart(chart.createPattern({ craft, cols: 20, rows: 20, palette }), baseName);
}
// A chart made by the script in its own view; answers its tab id and the editor's canvas.
async function openChart(pattern, baseName) {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const docs = window.__quilloraCore.documents;
  const id = await docs.createChart({ pattern, baseName });
  let canvas = null;
  for (let t = 0; t < 10000 && !canvas; t += 100) {
    canvas = document.querySelector('#panel-' + id + ' canvas');
    if (!canvas) await sleep(100);
  }
  assert(canvas, 'no editor canvas in the chart view');
  return { docs, id, canvas };
}
// Mouse drags and key presses sent straight to the canvas, not through the X server.
function canvasInput(canvas) {
  const fire = (type, x, y, buttons) =>
    canvas.dispatchEvent(new PointerEvent(type, {
      pointerId: 1, pointerType: 'mouse', isPrimary: true, button: type === 'pointermove' ? -1 : 0, buttons,
      clientX: x, clientY: y, bubbles: true, cancelable: true,
    }));
  const key = (k, mods = {}) => {
    canvas.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...mods }));
    canvas.dispatchEvent(new KeyboardEvent('keyup', { key: k, bubbles: true, cancelable: true, ...mods }));
  };
  return {
    key,
    // From (x0, y0) to (x1, y1) in eight moves with the button held.
    async drag(x0, y0, x1, y1) {
      fire('pointerdown', x0, y0, 1);
      for (let i = 1; i <= 8; i++) {
        fire('pointermove', x0 + ((x1 - x0) * i) / 8, y0 + ((y1 - y0) * i) / 8, 1);
        await sleep(30);
      }
      fire('pointerup', x1, y1, 0);
      await sleep(100);
    },
    // The opening splash takes Enter for itself while it shows: a key skips it, then it goes.
    async skipSplash() {
      key('Shift');
      key('x');
      for (let t = 0; t < 10000 && document.querySelector('.ql-splash'); t += 100) await sleep(100);
      assert(!document.querySelector('.ql-splash'), 'the splash stayed');
    },
  };
}
// A mouse stroke of `steps` moves of 8 px to the right from (x, y).
async function mouseStroke(canvas, x, y, steps) {
  const fire = (type, px, py) =>
    canvas.dispatchEvent(new PointerEvent(type, {
      pointerId: 1, pointerType: 'mouse', isPrimary: true, button: 0, buttons: type === 'pointerup' ? 0 : 1,
      clientX: px, clientY: py, bubbles: true, cancelable: true,
    }));
  fire('pointerdown', x, y);
  for (let i = 1; i <= steps; i++) {
    fire('pointermove', x + i * 8, y);
    await sleep(20);
  }
  fire('pointerup', x + steps * 8, y);
}
