// The browser layers' small test runner: named checks, a JSON equality, and the
// summary line "N passed, N failed" that scripts/test-all reads.
export function checks() {
  const counts = { passed: 0, failed: 0 };
  async function test(name, fn) {
    try {
      await fn();
      counts.passed++;
      console.log(`ok - ${name}`);
    } catch (e) {
      counts.failed++;
      console.log(`FAIL - ${name}: ${e?.stack ?? e}`);
    }
  }
  function eq(actual, expected, what = '') {
    const a = JSON.stringify(actual), b = JSON.stringify(expected);
    if (a !== b) throw new Error(`${what} expected ${b}, got ${a}`);
  }
  /** `eq` on a value the page settles on after a render or a timer: read until it matches, at most `ms`. */
  async function eqSoon(read, expected, what = '', ms = 5000) {
    const until = Date.now() + ms;
    let actual = await read();
    while (JSON.stringify(actual) !== JSON.stringify(expected) && Date.now() < until) {
      await new Promise((resolve) => setTimeout(resolve, 20));
      actual = await read();
    }
    eq(actual, expected, what);
  }
  /** Counts a failure that happened outside a named check. */
  function fail(what, e) {
    counts.failed++;
    console.log(`FAIL - ${what}: ${e?.stack ?? e}`);
  }
  /** Prints the summary and ends the process with its status. */
  function finish() {
    console.log(`${counts.passed} passed, ${counts.failed} failed`);
    process.exit(counts.failed === 0 ? 0 : 1);
  }
  return { test, eq, eqSoon, fail, finish, counts };
}
