import { describe, expect, it } from 'vitest';
import * as read from '../../../src/remote-config/readers';
import { builtInPayload, checkPayload, PATTERN_MAKER_DEFAULTS } from '../../../src/remote-config/schema';
import { payload } from './signing';

const HOST = 'quillora.test';

function config(flags: Record<string, unknown> = {}, store: Record<string, unknown> = {}) {
  const checked = checkPayload(payload(1, flags, store), { webHost: HOST });
  if (!checked.ok) throw new Error(`${checked.path}: ${checked.reason}`);
  return checked.payload;
}

const patternMaker = (extra: Record<string, unknown>) => ({ ...PATTERN_MAKER_DEFAULTS, ...extra });

describe('reading switches and tuning values', () => {
  it('turns voice commands and the redesigned finished look on only in the built-ins, not in a document that leaves them out', () => {
    const builtIn = builtInPayload({ webHost: HOST });
    expect(read.voiceCommands(builtIn)).toEqual({ enabled: true, quietMinutes: 10 });
    expect(read.finishedLook(builtIn).redesign).toBe(true);
    expect(read.voiceCommands(config())).toEqual({ enabled: false, quietMinutes: 10 });
    expect(read.finishedLook(config()).redesign).toBe(false);
  });

  it('applies each reader’s own rule for exactly true or exactly false', () => {
    const c = config({
      ai: { removeObject: false, sharpen: false },
      share: { ...builtInPayload({ webHost: HOST }).flags.share, testerLinks: false },
      flags: { 'pattern-maker.home-card': true, 'pattern-maker.side-list': true },
    });
    expect(read.pictureTools(c)).toEqual({ smartSelect: true, removeObject: false, removeObjectModel: true, lineDrawing: true, sharpen: false });
    expect(read.pictureTools(config()).removeObject).toBe(true);
    expect(read.shareCommands(c)).toEqual({ sendToTesters: false, followOnPhone: true });
    expect(read.patternMakerPlaces(c)).toEqual({ enabled: false, homeCard: false, sideList: false });
    expect(read.patternMakerPlaces(builtInPayload({ webHost: HOST }))).toEqual({ enabled: true, homeCard: true, sideList: true });
    expect(read.fontSources(config())).toEqual({ signedCatalogue: false, webFonts: true, installedFonts: true, fontFeelTags: false });
    expect(read.problemReportsEnabled(config(), true)).toBe(false);
  });

  it('keeps defaults within what the feature can use', () => {
    const c = config({
      keepDetails: {
        faceDetection: false,
        weight: 6,
        maxProtectedShare: 0.6,
        sharpen: 0.5,
        simplifyCleanup: [0, 3],
        simplifySmooth: [0, 1],
        catchlightMinCells: 0.5,
        defaultSimplify: 6,
        minFacePercent: 1.5,
        manyFaces: 6,
        mostlyProtectedPercent: 60,
      },
      timelapse: {
        enabled: true,
        lengths: [20, 15],
        defaultLength: 45,
        fps: [12, 24],
        defaultFps: 60,
        holdSeconds: 1,
        endCardSeconds: 1,
        bitrate: 600_000,
      },
    });
    expect(read.keepDetailsSettings(c)).toMatchObject({ faceDetection: false, defaultSimplify: 1 });
    expect(read.timelapseSettings(c)).toMatchObject({ defaultLength: 15, defaultFps: 12 });
    expect(read.tidySettings(config(), 'strong')).toMatchObject({ maxIslandSize: 3, budget: 0.12, skein: 0.15, mergeDeltaE: 5 });
    expect(read.multiSizeDetailWarn(config())).toBe(0.02);
    expect(read.pictureExportQuality(config())).toBe(0.92);
    expect(read.portraitColorCount(config(), 'c2c')).toBe(14);
    expect(read.portraitColorCount(config(), 'graphghan')).toBe(18);
  });

  it('uses a document text of the pattern maker only when it says something of its own', () => {
    const notice = read.patternMakerNotice(config({ patternMaker: patternMaker({ title: 'Try the new pattern maker' }) }));
    expect(notice.beta).toBe(true);
    expect(notice.texts).toMatchObject({ title: 'Try the new pattern maker', badge: null, body: null, gotIt: null });
  });

  it('checks addresses again before using them', () => {
    const c = config({
      buyerCopies: { batchWarn: 1, batchMax: 2, nameHeaders: [], orderHeaders: [], helpUrl: 'http://example.test/help' },
    });
    expect(read.buyerCopiesHelpUrl(c)).toBeNull();
    expect(read.yarnCorrectionUrl(config(), 'other.test')).toBe('https://other.test/contact');
    expect(read.yarnCorrectionUrl(config(), HOST)).toBe(`https://${HOST}/contact`);
  });

  it('falls back to the built-in when handed values outside what the reader accepts', () => {
    const broken = config() as unknown as { flags: Record<string, unknown>; store: Record<string, unknown> };
    const odd = {
      ...broken,
      flags: {
        ...broken.flags,
        voiceCommands: { enabled: 'true', quietMinutes: 500 },
        finishedLook: { minCellPx: 1, redesign: 1 },
        portraitStudio: { graphghanColors: 2.5, c2cColors: 41 },
        support: { reportRetentionDays: 0 },
      },
    } as never;
    expect(read.voiceCommands(odd)).toEqual({ enabled: false, quietMinutes: 10 });
    expect(read.finishedLook(odd)).toEqual({ minCellPx: 8, redesign: false });
    expect(read.portraitColorCount(odd, 'c2c')).toBe(14);
    expect(read.portraitColorCount(odd, 'graphghan')).toBe(18);
    expect(read.reportRetentionDays(odd)).toBe(90);
  });
});
