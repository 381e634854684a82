import { describe, expect, it } from 'vitest';
import { Log, formatLine, hideEmails, scrubColors, scrubLine } from '../../../src/log';

import { manualClock as clockAt } from '../helpers/manual-clock';
import { MemoryStorage } from '../helpers/memory-storage';

const NOW = Date.UTC(2026, 11, 16, 10, 0, 0, 123);
const manualClock = () => clockAt(NOW);

describe('log line', () => {
  it('formats the start line', () => {
    expect(formatLine(NOW, 'INFO', 'app.start', { version: '1.0.2', os: 'linux', runtime: 'desktop', skip: undefined, n: 3 })).toBe(
      '2026-12-16T10:00:00.123Z INFO app.start version="1.0.2" os="linux" runtime="desktop" n=3',
    );
  });

  it.each([
    ['path="/home/ann/Charts/x.txt"', { homeDir: '/home/ann' }, 'path="~/Charts/x.txt"'],
    ['path="/HOME/ANN/x"', { homeDir: '/home/ann' }, 'path="~/x"'],
    ['p="C:\\Users\\Ann\\Docs"', { homeDir: 'C:/Users/Ann/' }, 'p="~\\Docs"'],
    ['p="D:\\Users\\bob\\a"', { homeDir: null }, 'p="~\\a"'],
    ['open /home/someone/file', { homeDir: null }, 'open ~/file'],
    ['p=/Users/kim/x', { homeDir: null }, 'p=~/x'],
    ['x/home/kim', { homeDir: null }, 'x/home/kim'],
    ['dir="OneDrive - Acme Corp/x"', { homeDir: null }, 'dir="OneDrive/x"'],
    ['share \\\\srv01\\data\\x', { homeDir: null }, 'share \\\\<server>\\<share>\\x'],
    ['by Annika and ann', { homeDir: null, names: ['ann'] }, 'by Annika and <name>'],
    ['name="My Blanket.quillora"', { homeDir: null }, 'name="<chart>.quillora"'],
    ['mail="a.b@example.org"', { homeDir: null }, 'mail="<email>"'],
    ['t=eyJhbGciOi.eyJzdWIiOiIx.c2lnbmF0dXJl', { homeDir: null }, 't=<secret>'],
    ['k=' + 'a'.repeat(40), { homeDir: null }, 'k=<secret>'],
    ['h=' + 'f0'.repeat(16), { homeDir: null }, 'h=<secret>'],
    ['h=' + 'f0'.repeat(10), { homeDir: null }, 'h=' + 'f0'.repeat(10)],
    ['path="/x/.config/com.fenwarder.quillora/settings.json"', { homeDir: null }, 'path="/x/.config/com.fenwarder.quillora/settings.json"'],
    ['in com.fenwarder.quillora/logs', { homeDir: null }, 'in com.fenwarder.quillora/logs'],
    ['paths=/home/ann/a.txt,/home/bob/b.txt', { homeDir: null }, 'paths=~/a.txt,~/b.txt'],
    ['paths=x/a.quillora,y/Our Blanket.quillora', { homeDir: null }, 'paths=x/<chart>.quillora,y/<chart>.quillora'],
  ])('privacy: %s', (line, ctx, expected) => {
    expect(scrubLine(line, ctx)).toBe(expected);
  });

  it('finds e-mail addresses exactly where the plain pattern does, in one walk over the text', () => {
    const pattern = (text: string) => text.replace(/[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}/g, '<email>');
    const cases = ['a@b.cc', 'x a.b@c.d.ef9 y', 'a@b.cc@d.com', 'a@b@c.com', '@b.cc', 'a@.cc', 'a@b.c', 'a@b.cc.d', '%@-.ab'];
    // Every short text over the characters that matter, seeded so a failure repeats.
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
    for (let i = 0; i < 20_000; i++) cases.push(Array.from({ length: Math.floor(next() * 12) }, () => 'ab.@-1% Z'[Math.floor(next() * 9)]).join(''));
    expect(cases.filter((c) => hideEmails(c) !== pattern(c))).toEqual([]);
    // Texts that made the pattern retry from every position finish (200,000 characters).
    for (const long of ['a'.repeat(200_000), 'a@'.repeat(100_000), `a@b${'.'.repeat(200_000)}`, `${'x.'.repeat(100_000)}@`]) {
      expect(hideEmails(long)).toBe(pattern(long.slice(0, 0)) + long);
    }
  });

  it('caps fields and lines before the filter, cutting back to a separator so no fragment of a token is left', () => {
    const secret = 'a'.repeat(100_000);
    const line = formatLine(NOW, 'ERROR', 'x.failed', { message: `/home/ann/${secret}`, other: secret, list: [secret, secret] });
    expect(line.length).toBeLessThanOrEqual(4200);
    expect(line).not.toMatch(/a{40}/);
    expect(line).toContain('message="/home/ann/…"');
  });

  it.each([
    ['#1F3A5F', '<color>'],
    ['#abc and #abcd1234', '<color> and <color>'],
    ['rgb(1, 2, 3) hsla(1,2%,3%,0.5)', '<color> <color>'],
    ['issue #12345', 'issue #12345'],
  ])('colours: %s', (line, expected) => {
    expect(scrubColors(line)).toBe(expected);
  });
});

describe('log file', () => {
  it('writes batched day files 4 s after a line, once attached', async () => {
    const clock = manualClock();
    const storage = new MemoryStorage();
    const log = new Log(clock);
    log.info('early.line', { path: '/home/ann/a' });
    await log.attach(storage, { homeDir: '/home/ann' });
    log.warn('second');
    clock.advance(3999);
    expect(storage.writes).toHaveLength(0);
    clock.advance(1);
    await log.flush();
    const text = storage.files.get('local:logs/2026-12-16.log')!;
    expect(text.split('\n')).toHaveLength(3);
    expect(text).toContain('INFO early.line path="~/a"');
    expect(text.endsWith('WARN second\n')).toBe(true);
  });

  it('keeps the newest 400 lines in memory', () => {
    const log = new Log(manualClock());
    for (let i = 0; i < 450; i++) log.info('n', { i });
    expect(log.recent(1000)).toHaveLength(400);
    expect(log.recent(1)[0]).toMatch(/i=449$/);
    expect(log.recent()[0]).toMatch(/i=250$/);
  });

  it('overlapping flushes keep every line in order', async () => {
    const storage = new MemoryStorage();
    storage.writeDelay = 5;
    const log = new Log(manualClock());
    await log.attach(storage, { homeDir: null });
    const flushes: Promise<void>[] = [];
    for (let i = 0; i < 20; i++) {
      log.info('line', { i });
      flushes.push(log.flush());
    }
    await Promise.all(flushes);
    const lines = storage.files.get('local:logs/2026-12-16.log')!.trim().split('\n');
    expect(lines.map((l) => Number(l.split('i=')[1]))).toEqual([...Array(20).keys()]);
  });

  it('cuts a day file that grows past the cap to its last 2,621,440 characters', async () => {
    const storage = new MemoryStorage();
    storage.files.set('local:logs/2026-12-16.log', 'x'.repeat(5_242_000));
    const log = new Log(manualClock());
    await log.attach(storage, { homeDir: null });
    log.info('big', { text: 'y '.repeat(500) });
    await log.flush();
    const text = storage.files.get('local:logs/2026-12-16.log')!;
    expect(text.length).toBe(2_621_440);
    expect(text.endsWith('\n')).toBe(true);
  });

  it('rotates at attach: old days and then the oldest until under the total cap', async () => {
    const storage = new MemoryStorage();
    const day = (n: number) => new Date(NOW - n * 86_400_000).toISOString().slice(0, 10);
    for (let n = 1; n <= 16; n++) storage.files.set(`local:logs/${day(n)}.log`, 'a\n');
    storage.files.set('local:logs/notes.txt', 'keep');
    await new Log(manualClock()).attach(storage, { homeDir: null });
    let left = (await storage.list('local', 'logs')).filter((n) => n.endsWith('.log'));
    expect(left).toHaveLength(14);
    expect(left).not.toContain(`${day(15)}.log`);
    expect(await storage.list('local', 'logs')).toContain('notes.txt');

    const big = new MemoryStorage();
    for (let n = 0; n < 10; n++) big.files.set(`local:logs/${day(n)}.log`, 'z'.repeat(1_000_000));
    await new Log(manualClock()).attach(big, { homeDir: null });
    left = (await big.list('local', 'logs')).sort();
    expect(left).toEqual([...Array(5).keys()].map((n) => `${day(4 - n)}.log`));
  });

  it('never throws when storage fails', async () => {
    const storage = new MemoryStorage();
    storage.failWrites = true;
    storage.failReads = true;
    const log = new Log(manualClock());
    await log.attach(storage, { homeDir: null });
    log.error('boom');
    await expect(log.flush()).resolves.toBeUndefined();
  });
});
