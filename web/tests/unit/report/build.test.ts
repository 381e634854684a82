import { describe, expect, it } from 'vitest';
import {
  buildReport, checkedRequest, componentNames, crashText, isPlausibleEmail, logLinesWithin, reportLimits,
  type ClientFacts, type ReportInput, type ReportLimits,
} from '../../../src/report';
import { builtInPayload } from '../../../src/remote-config';

const none = (text: string) => text;
const limits: ReportLimits = { usable: true, maxMessageChars: 5000, maxLogBytes: 65536, maxChartBytes: 0, maxScreenshotBytes: 1_000_000, retentionDays: 90 };
const facts: ClientFacts = { appVersion: '1.0.2', os: 'linux', osVersion: null, arch: 'x86-64', language: 'en', runtime: 'desktop' };
const input = (over: Partial<ReportInput> = {}): ReportInput => ({
  kind: 'problem', type: 'bug', title: '', description: '', email: '', includeLog: false, includeChart: false,
  includePhotos: false, includeScreenshot: false, error: null, includeError: true, ...over,
});
const NOW = Date.UTC(2026, 11, 16, 10, 30);

describe('crash record', () => {
  it('cuts a long message to 159 characters and "…", names up to three components and ends with version and time', () => {
    const at = new Date(2026, 11, 16, 9, 5).getTime();
    const text = crashText(
      {
        error: { name: 'TypeError', message: `${'x'.repeat(250)}\n  ${'y'.repeat(250)}`, stack: null },
        componentStack: '\n    at Palette (a.js:1)\n    in div\n    at Palette\n    at ChartView (b.js:2)\n    at Workspace\n    at Root',
        at,
        appVersion: '1.0.2',
      },
      none,
    );
    const [first, where, tail] = text.split('\n');
    // Whitespace collapses to one space before the cut.
    expect(first).toBe(`TypeError: ${'x'.repeat(159)}…`);
    expect(where).toBe('  in Palette › ChartView › Workspace');
    expect(tail).toBe('  Quillora 1.0.2 · 09:05');
  });

  it('filters the message, names a nameless error "Error" and keeps a short message whole', () => {
    const text = crashText({ error: { name: '', message: 'open /home/ada/x.quillora  failed', stack: null }, componentStack: null, at: 0, appVersion: '' }, (t) =>
      t.replace('/home/ada', '~'),
    );
    expect(text.split('\n')[0]).toBe('Error: open ~/x.quillora failed');
    expect(text.split('\n')).toHaveLength(2);
    expect(componentNames('at lower in Upper at $x')).toEqual(['Upper']);
  });
});

describe('e-mail rule', () => {
  it.each([
    ['ada@example.org', true],
    ['a.b+c@mail.example.co.uk', true],
    ['ada@example', false],
    ['ada@@example.org', false],
    ['a@b@example.org', false],
    ['@example.org', false],
    ['ada@example.', false],
    ['ada @example.org', false],
    ['<ada@example.org>', false],
    ['ada@example.org,bob@example.org', false],
    ['ada;x@example.org', false],
    ['"ada"@example.org', false],
    ['ada\\x@example.org', false],
    [`${'a'.repeat(309)}@example.org`, false],
    [`${'a'.repeat(308)}@example.org`, true],
    ['a@b..c', false],
    ['a@.b.c', false],
    ['ada@exam\u200Bple.org', false],
    ['ada@example.org\u202E', false],
    ['ada\u0000@example.org', false],
    ['ada@\u2066example.org', false],
  ])('%j → %s', (email, ok) => expect(isPlausibleEmail(email)).toBe(ok));
});

describe('a built request read back', () => {
  it('passes the outbox check as it was built, with the error, the log, the chart and the screenshot', () => {
    const built = buildReport(
      input({ kind: 'crash', title: 'Stopped\twhile saving', description: 'I pressed save\nand it froze', email: 'ada@example.org', includeLog: true, includeChart: true, includeScreenshot: true, error: 'TypeError: x is undefined\n  in Palette' }),
      { ...facts, appVersion: '', osVersion: '12 (bookworm)' },
      {
        logLines: ['a line', 'another'], now: NOW,
        chart: { fileName: 'Rug: blue.quillora', bytes: new Uint8Array(10), bytesWithoutPictures: new Uint8Array(10), hasPictures: false },
        screenshot: { width: 2, height: 2, bytes: new Uint8Array(5) },
      },
      { ...limits, maxChartBytes: 1000 },
      none,
    );
    expect(built.request).not.toBeNull();
    expect(checkedRequest(JSON.parse(JSON.stringify(built.request)), { ...limits, maxChartBytes: 1000 })).toEqual(built.request);
  });
});

describe('what a person writes', () => {
  it('title and description drop control characters; the description keeps its lines', () => {
    const built = buildReport(input({ title: 'Save\u0000 \u001Bfailed\u007F', description: 'first\u0007 line\n\tsecond\u0085\r\n' }), facts, { logLines: [], chart: null, screenshot: null, now: NOW }, limits, none);
    expect(built.request?.title).toBe('Save failed');
    expect(built.request?.description).toBe('first line\n\tsecond');
  });

  it('cuts the description to the message limit before the privacy filter reads it', () => {
    const seen: number[] = [];
    const scrub = (text: string) => (seen.push(text.length), text);
    buildReport(input({ description: 'x'.repeat(200_000) }), facts, { logLines: [], chart: null, screenshot: null, now: NOW }, limits, scrub);
    expect(Math.max(...seen)).toBe(5000);
  });
});

describe('log lines', () => {
  it('keeps the newest 200 lines, cut from the front to fit the byte limit in UTF-8 with a separator each', () => {
    const lines = Array.from({ length: 250 }, (_, i) => `line ${i}`);
    expect(logLinesWithin(lines, 1_000_000)).toEqual(lines.slice(50));
    // "é" is two bytes: each line is 4 bytes with its separator.
    expect(logLinesWithin(['éa', 'éb', 'éc'], 11)).toEqual(['éb', 'éc']);
    expect(logLinesWithin(['éa', 'éb', 'éc'], 12)).toEqual(['éa', 'éb', 'éc']);
    expect(logLinesWithin(['a'], 0)).toEqual([]);
  });
});

describe('service limits', () => {
  it('uses the service only when switched on exactly and the API is there; odd values fall back', () => {
    const config = builtInPayload({});
    const on = { ...config, flags: { ...config.flags, support: { reportRetentionDays: 0, appReports: { enabled: true, maxMessageChars: 50, maxLogBytes: 0, maxChartBytes: 7, maxScreenshotBytes: 5_000_000 } } } };
    expect(reportLimits(on as never, true)).toEqual({
      usable: true, maxMessageChars: 5000, maxLogBytes: 0, maxChartBytes: 7, maxScreenshotBytes: 1_000_000, retentionDays: 90,
    });
    expect(reportLimits(on as never, false).usable).toBe(false);
    const truthy = { ...on, flags: { ...on.flags, support: { appReports: { enabled: 'true' } } } };
    expect(reportLimits(truthy as never, true).usable).toBe(false);
  });
});

describe('built report', () => {
  const chart = { fileName: 'Bunny.quillora', bytes: new Uint8Array(900), bytesWithoutPictures: new Uint8Array(300), hasPictures: true };
  const screenshot = { width: 1600, height: 900, bytes: new Uint8Array(2048) };

  it('lays the plain text out line by line and holds the chart back when charts are not accepted online', () => {
    const report = buildReport(
      input({ title: '  Fill   leaks ', description: 'The fill went past the line.', email: 'ada@example.org', includeLog: true, includeChart: true, includeScreenshot: true }),
      facts,
      { logLines: ['one', 'two'], chart, screenshot, now: NOW },
      limits,
      none,
    );
    expect(report.text).toBe(
      [
        'Quillora problem report',
        'Created: 2026-12-16T10:30:00.000Z',
        '',
        'Title: Fill leaks',
        '',
        'What happened:',
        'The fill went past the line.',
        '',
        'Reply to: ada@example.org',
        '',
        'App: Quillora 1.0.2 (desktop)',
        'System: linux x86-64',
        'Language: en',
        'Chart file: Bunny.quillora (not sent: charts are not accepted online)',
        'Pictures inside the chart: removed',
        'Screenshot of this window: window.png (PNG, 1600 x 900, 2 KB)',
        '',
        'Recent log (2 lines):',
        'one',
        'two',
        '',
      ].join('\n'),
    );
    expect(report.request).toMatchObject({ kind: 'problem', type: 'bug', title: 'Fill leaks', os: 'linux', arch: 'x86-64', locale: 'en', log: 'one\ntwo', chart: null });
    expect(report.request?.screenshot?.fileName).toBe('window.png');
    // The file saved by hand still carries the chart, without its pictures.
    expect(report.attachments.map((a) => [a.fileName, a.bytes.length])).toEqual([['Bunny.quillora', 300], ['window.png', 2048]]);
    expect(report.fields.map((f) => f.name)).toEqual(['title', 'description', 'email', 'app', 'os', 'language', 'log', 'chart', 'photos', 'screenshot']);
  });

  it('puts the error first for a crash, cuts the message to the limit and drops attachments that are not for bugs', () => {
    const error = 'TypeError: boom\n  in Palette';
    const crash = buildReport(input({ kind: 'crash', type: 'idea', error, includeLog: true }), facts, { logLines: ['l'], chart: null, screenshot: null, now: NOW }, { ...limits, maxMessageChars: 120 }, none);
    expect(crash.text.split('\n').slice(0, 8)).toEqual(['Quillora crash report', 'Created: 2026-12-16T10:30:00.000Z', '', 'The error:', 'TypeError: boom', '  in Palette', '', 'What they were doing:']);
    expect(crash.request?.type).toBe('bug');
    expect(crash.request?.description).toBe(`The error:\n${error}\n\n(nothing written)`);
    const long = buildReport(input({ description: 'é'.repeat(500) }), facts, { logLines: [], chart: null, screenshot: null, now: NOW }, { ...limits, maxMessageChars: 120 }, none);
    expect(Array.from(long.request!.description)).toHaveLength(120);

    const idea = buildReport(input({ type: 'idea', description: 'Mirror mode', includeLog: true, includeChart: true, includeScreenshot: true }), facts, { logLines: ['l'], chart, screenshot, now: NOW }, limits, none);
    expect(idea.text.split('\n')[0]).toBe('Quillora idea');
    expect(idea.text).toContain('Their idea:\nMirror mode\n');
    expect(idea.attachments).toEqual([]);
    expect(idea.request).toMatchObject({ log: null, chart: null, screenshot: null });
    expect(idea.fields[0]).toEqual({ name: 'type', value: 'idea' });
  });

  it('sends only safe system words and no request at all without the service', () => {
    const odd = buildReport(input({ description: 'x' }), { ...facts, os: 'haiku', osVersion: 'Debian 12 (bookworm)', arch: 'x86 64!' }, { logLines: [], chart: null, screenshot: null, now: NOW }, limits, none);
    expect(odd.request).toMatchObject({ os: 'other', osVersion: 'Debian 12 (bookworm)', arch: null });
    const offline = buildReport(input({ description: 'x', includeChart: true }), facts, { logLines: [], chart, screenshot: null, now: NOW }, { ...limits, usable: false }, none);
    expect(offline.request).toBeNull();
    expect(offline.text).toContain('Chart file: Bunny.quillora\n');
  });
});
