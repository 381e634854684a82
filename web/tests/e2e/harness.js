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
