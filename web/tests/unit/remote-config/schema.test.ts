import { describe, expect, it } from 'vitest';
import { BUDGET_TOO_BIG, builtInPayload, checkPayload, reportBudgetBytes } from '../../../src/remote-config/schema';
import { payload } from './signing';

const HOST = 'quillora.test';
const check = (raw: unknown) => checkPayload(raw, { webHost: HOST });

const message = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  severity: 'info',
  title: 'Hello',
  body: 'A word from us.',
  link: null,
  showFrom: null,
  showUntil: null,
  audience: [],
  ...extra,
});

const share = (extra: Record<string, unknown> = {}) => ({ ...builtInPayload({ webHost: HOST }).flags.share, ...extra });

const appReports = (extra: Record<string, unknown> = {}) => ({
  enabled: true,
  maxMessageChars: 5_000,
  maxLogBytes: 65_536,
  maxChartBytes: 4_000_000,
  ...extra,
});

const timelapse = (extra: Record<string, unknown> = {}) => ({
  enabled: false,
  lengths: [10, 20],
  defaultLength: 10,
  fps: [24],
  defaultFps: 24,
  holdSeconds: 1,
  endCardSeconds: 2,
  bitrate: 1_000_000,
  ...extra,
});

const manySwitches = (n: number) => Object.fromEntries(Array.from({ length: n }, (_, i) => [`switch-${i}`, true]));

describe('configuration payload', () => {
  it('fills blocks a document leaves out with the document defaults', () => {
    const result = check(payload(5));
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    const { flags, store } = result.payload;
    expect(flags.timelapse).toMatchObject({ enabled: true, lengths: [10, 15, 30, 60], defaultLength: 15, bitrate: 6_000_000 });
    expect(flags.voiceCommands).toEqual({ enabled: false, quietMinutes: 10 });
    expect(flags.finishedLook).toEqual({ minCellPx: 8, redesign: false });
    expect(flags.lettering.readableRowsByCategory).toEqual({ DISPLAY: 10, SANS_SERIF: 10, SERIF: 12, HANDWRITING: 18, MONOSPACE: 10, other: 12 });
    expect(flags.lettering.stitchScore).toEqual({ DISPLAY: 30, SANS_SERIF: 20, SERIF: 5, HANDWRITING: -20, MONOSPACE: 0, other: 0, heavyAxis: 10 });
    expect(flags.lettering).toMatchObject({ recentFonts: 5, fontFeelTags: false, moreFonts: false });
    expect(flags.yarnLibrary.correctionUrl).toBe(`https://${HOST}/contact`);
    expect(flags.support.appReports).toMatchObject({ enabled: false, maxScreenshotBytes: 1_000_000 });
    expect(store).toMatchObject({ audience: 'everyone', graphicsEnabled: false, restrictedAudienceMinAppVersion: null });
    expect(Object.isFrozen(flags.timelapse.lengths)).toBe(true);
  });

  it('fills keys a present block may leave out, and drops keys nobody lists', () => {
    const result = check(
      payload(5, {
        timelapse: timelapse(),
        outline: { maxWidth: 4, minShapeArea: 9 },
        ai: { removeObject: false },
        finishedLook: { minCellPx: 12 },
      }),
    );
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    expect(result.payload.flags.timelapse).toMatchObject({ enabled: false, quilloraCardSeconds: 1.5, importRevealSeconds: 1.5 });
    expect(result.payload.flags.outline).toEqual({ maxWidth: 4 });
    expect(result.payload.flags.ai).toEqual({ smartSelect: true, removeObject: false, removeObjectModel: true, lineDrawing: true, sharpen: true });
    expect(result.payload.flags.finishedLook).toEqual({ minCellPx: 12, redesign: false });
  });

  it('has built-in defaults that differ from the document defaults where they should', () => {
    const builtIn = builtInPayload({ webHost: HOST });
    expect(builtIn).toMatchObject({ v: 1, serial: 0, issuedAt: '2026-09-19T00:00:00.000Z' });
    expect(builtIn.flags.voiceCommands.enabled).toBe(true);
    expect(builtIn.flags.finishedLook.redesign).toBe(true);
    expect(Object.keys(builtIn.flags.flags).sort()).toEqual(
      ['colorways', 'gradients', 'object-effects', 'pattern-maker', 'pattern-maker.home-card', 'pattern-maker.side-list'].sort(),
    );
    expect(builtIn.store).toMatchObject({ featuredTemplateIds: [], showPlaceholders: false, newBadgeDays: 30 });
  });

  it('keeps the default report limits inside the budget', () => {
    expect(reportBudgetBytes({ ...appReports(), maxScreenshotBytes: 1_000_000, linkTesters: false })).toBe(6_834_608);
  });

  const refusals: [string, unknown, string][] = [
    ['201 switches', payload(1, { flags: manySwitches(201) }), 'at most 200 flags'],
    ['a switch given as a text', payload(1, { flags: { colorways: 'yes' } }), 'must be true or false'],
    ['a switch id in capitals', payload(1, { flags: { Colorways: true } }), 'flag ids are lowercase words joined by . or -'],
    ['two messages with one id', payload(1, { messages: [message('news'), message('news')] }), 'duplicate message ids'],
    ['a message shown until before it starts', payload(1, { messages: [message('a', { showFrom: '2026-10-02T00:00:00Z', showUntil: '2026-10-01T00:00:00Z' })] }), 'must be after showFrom'],
    ['a message for an unknown group', payload(1, { messages: [message('a', { audience: ['everybody'] })] }), 'must be one of'],
    ['a message link off the site', payload(1, { messages: [message('a', { link: { label: 'Go', path: '//evil.example' } })] }), 'must be a path'],
    ['21 messages', payload(1, { messages: Array.from({ length: 21 }, (_, i) => message(`m${i}`)) }), 'at most 20'],
    ['an active maintenance with a message of spaces', payload(1, { maintenance: { active: true, message: '   ' } }), 'required when active'],
    ['a minimum version that is not SemVer', payload(1, { minimumVersion: '1.2' }), 'must be a SemVer version like 1.2.3'],
    ['tester links by default 200 days with a maximum of 180', payload(1, { share: share({ testerLinkDays: { default: 200, max: 180 } }) }), 'must not exceed max'],
    ['a report budget over 8 MB', payload(1, { support: { reportRetentionDays: 90, appReports: appReports({ maxChartBytes: 5_000_000, maxScreenshotBytes: 2_000_000 }) } }), BUDGET_TOO_BIG],
    ['support without its retention days', payload(1, { support: {} }), 'required'],
    ['a time-lapse block without bitrate', payload(1, { timelapse: timelapse({ bitrate: undefined }) }), 'required'],
    ['a whole number given as a fraction', payload(1, { pictureExport: { jpegQualityPercent: 92.5 } }), 'must be a whole number'],
    ['a number below its bound', payload(1, { skeinMatch: { paperTargetL: 49, brightenerB: -3, brightenerAllowB: 0, shadowL: 45, clippedPercent: 25, unevenDeltaE: 6, trimPercent: 15, variegatedDeltaE: 15 } }), 'must be from 50 to 100'],
    ['a stash share of exactly 100', payload(1, { stash: { bitLeftPercent: 100 } }), 'less than'],
    ['simplify stops of different lengths', payload(1, { keepDetails: { faceDetection: true, weight: 6, maxProtectedShare: 0.6, sharpen: 0.5, simplifyCleanup: [0, 1, 2], simplifySmooth: [0, 1], catchlightMinCells: 0.5, defaultSimplify: 2, minFacePercent: 1.5, manyFaces: 6, mostlyProtectedPercent: 60 } }), 'same number of stops'],
    ['duplicate hidden yarn lines', payload(1, { yarnLibrary: { hiddenLineIds: ['a', 'a'], correctionUrl: `https://${HOST}/fix` } }), 'duplicate line ids'],
    ['a correction address on another host', payload(1, { yarnLibrary: { hiddenLineIds: [], correctionUrl: 'https://elsewhere.test/fix' } }), `must be an https:// address on ${HOST}`],
    ['a correction address with a port', payload(1, { yarnLibrary: { hiddenLineIds: [], correctionUrl: `https://${HOST}:8443/fix` } }), 'https:// address'],
    ['a correction address with a user name', payload(1, { yarnLibrary: { hiddenLineIds: [], correctionUrl: `https://me@${HOST}/fix` } }), 'https:// address'],
    ['typical yardage of 0', payload(1, { yarnTypical: { sc: { '4': 0 } } }), 'more than 0'],
    ['typical yardage for yarn weight 8', payload(1, { yarnTypical: { sc: { '8': 1 } } }), 'yarn weights are 0 to 7'],
    ['markup in a pattern-maker text', payload(1, { patternMaker: { beta: true, badge: '<b>', title: 't', body: 'b', gotIt: 'g', support: 's', printLine: 'p', siteNote: 'n' } }), 'plain text only (no < or >)'],
    ['a blank pattern-maker text', payload(1, { patternMaker: { beta: true, badge: ' ', title: 't', body: 'b', gotIt: 'g', support: 's', printLine: 'p', siteNote: 'n' } }), 'required'],
    ['a lettering block without its stitch scores', payload(1, { lettering: { moreFonts: true, largeDownloadBytes: 1, readableRowsByCategory: { DISPLAY: 10, SANS_SERIF: 10, SERIF: 12, HANDWRITING: 18, MONOSPACE: 10, other: 12 } } }), 'required'],
    ['readable rows above 60', payload(1, { lettering: { moreFonts: true, largeDownloadBytes: 1, readableRowsByCategory: { DISPLAY: 61, SANS_SERIF: 10, SERIF: 12, HANDWRITING: 18, MONOSPACE: 10, other: 12 }, stitchScore: { DISPLAY: 0, SANS_SERIF: 0, SERIF: 0, HANDWRITING: 0, MONOSPACE: 0, other: 0, heavyAxis: 0 } } }), 'from 3 to 60'],
    ['21 recent fonts', payload(1, { lettering: { moreFonts: true, largeDownloadBytes: 1, readableRowsByCategory: { DISPLAY: 10, SANS_SERIF: 10, SERIF: 12, HANDWRITING: 18, MONOSPACE: 10, other: 12 }, stitchScore: { DISPLAY: 0, SANS_SERIF: 0, SERIF: 0, HANDWRITING: 0, MONOSPACE: 0, other: 0, heavyAxis: 0 }, recentFonts: 21 } }), 'from 0 to 20'],
    ['duplicate featured templates', payload(1, {}, { featuredTemplateIds: ['hat', 'hat'] }), 'duplicate template ids'],
    ['a store without showPlaceholders', payload(1, {}, { showPlaceholders: undefined }), 'required'],
    ['a restricted audience version with a pre-release', payload(1, {}, { restrictedAudienceMinAppVersion: '1.2.3-beta' }), 'must be a version'],
    ['version 2', { ...payload(1), v: 2 }, 'must be one of 1'],
    ['a negative serial', payload(-1), 'from 0'],
    ['an issue time without a zone', { ...payload(1), issuedAt: '2026-10-01T12:00:00' }, 'ISO 8601'],
    ['an issue time on 31 April', { ...payload(1), issuedAt: '2026-04-31T12:00:00Z' }, 'ISO 8601'],
    ['a payload without its flags block', { ...payload(1), flags: undefined }, 'required'],
    ['a list where an object belongs', { ...payload(1), store: [] }, 'must be an object'],
  ];

  it.each(refusals)('refuses %s', (_name, raw, reason) => {
    // JSON has no undefined: a key set to undefined here stands for a key left out.
    const result = check(JSON.parse(JSON.stringify(raw)));
    expect(result.ok).toBe(false);
    expect(result.ok === false && result.reason).toContain(reason);
  });
});
