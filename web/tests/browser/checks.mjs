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
  return { test, eq, fail, finish, counts };
}
