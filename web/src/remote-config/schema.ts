// The payload of the remote configuration: feature switches, banners, tuning
// values and store settings. A document is taken whole or not at all: any
// listed key of the wrong type or out of bounds, or a broken rule across keys,
// refuses it. Blocks and keys a document leaves out take the document
// defaults; the built-in payload applies when no valid document is at hand.

import {
  bool,
  charCount,
  type Check,
  deepFreeze,
  fail,
  integer,
  list,
  map,
  matching,
  nullable,
  number,
  oneOf,
  optional,
  record,
  SchemaError,
  text,
} from './checks';
import { makerWebHost } from './build-settings';
import { isSemVer } from './semver';
import { parseIsoTime } from './iso-time';

export const MESSAGE_AUDIENCES = ['stable', 'beta', 'tester', 'owner'] as const;
export type MessageAudience = (typeof MESSAGE_AUDIENCES)[number];

export const REPORT_BUDGET_BYTES = 8_388_608;
export const BUDGET_TOO_BIG =
  'the chart and screenshot limits together are too big for the app to send (a report must stay under 8 MB); lower one of them';

const kebabId = matching(/^[a-z0-9]+(?:-[a-z0-9]+)*$/, 64, 'must be a kebab id');
const shortId = matching(/^[a-z0-9-]{1,32}$/, 32, 'must be 1 to 32 lower-case letters, digits or -');
const switchId = matching(/^[a-z0-9]+(?:[.-][a-z0-9]+)*$/, 64, 'flag ids are lowercase words joined by . or -');

const semverText: Check<string> = (value, path) =>
  typeof value === 'string' && charCount(value) <= 64 && isSemVer(value)
    ? value
    : fail(path, 'must be a SemVer version like 1.2.3');

const isoTime: Check<string> = (value, path) =>
  typeof value === 'string' && parseIsoTime(value) !== null ? value : fail(path, 'must be an ISO 8601 date and time');

/** Trimmed, not blank, without markup. */
function plainText(max: number, reason = 'plain text only (no < or >)'): Check<string> {
  return (value, path) => {
    if (typeof value !== 'string') return fail(path, 'must be a text');
    const trimmed = value.trim();
    if (trimmed === '') return fail(path, 'required');
    if (charCount(trimmed) > max) return fail(path, `must be at most ${max} characters`);
    if (/[<>]/.test(trimmed)) return fail(path, reason);
    return trimmed;
  };
}

function httpsOnHost(host: string): Check<string> {
  const reason = `must be an https:// address on ${host}`;
  return (value, path) => {
    if (typeof value !== 'string' || charCount(value) > 2048 || !value.toLowerCase().startsWith('https://')) {
      return fail(path, reason);
    }
    let url: URL;
    try {
      url = new URL(value);
    } catch {
      return fail(path, reason);
    }
    const ok = url.protocol === 'https:' && url.hostname === host && url.port === '' && url.username === '' && url.password === '';
    return ok ? value : fail(path, reason);
  };
}

const message = record(
  {
    id: kebabId,
    severity: oneOf(['info', 'warning'] as const),
    title: text(80, 1),
    body: text(500, 1),
    link: nullable(
      record({
        label: text(40, 1),
        path: matching(/^\/[a-z0-9][a-z0-9/_-]*$/, 200, 'must be a path on the web host such as /help'),
      }),
    ),
    showFrom: nullable(isoTime),
    showUntil: nullable(isoTime),
    audience: list(oneOf(MESSAGE_AUDIENCES), { max: 5 }),
  },
  (m, path) => {
    if (m.showFrom !== null && m.showUntil !== null && parseIsoTime(m.showUntil)! <= parseIsoTime(m.showFrom)!) {
      fail(`${path}.showUntil`, 'must be after showFrom');
    }
  },
);

const appReportsDefaults = {
  enabled: false,
  maxMessageChars: 5_000,
  maxLogBytes: 65_536,
  maxChartBytes: 4_000_000,
  maxScreenshotBytes: 1_000_000,
  linkTesters: false,
};

const appReports = record({
  enabled: bool,
  maxMessageChars: integer(100, 20_000),
  maxLogBytes: integer(0, 262_144),
  maxChartBytes: integer(0, 5_000_000),
  maxScreenshotBytes: optional(integer(0, 2_000_000), 1_000_000),
  linkTesters: optional(bool, false),
});

/** The largest request a problem report can make with these limits. */
export function reportBudgetBytes(r: typeof appReportsDefaults): number {
  return (
    4 * Math.ceil(r.maxChartBytes / 3) +
    4 * Math.ceil(r.maxScreenshotBytes / 3) +
    2 * r.maxLogBytes +
    4 * r.maxMessageChars +
    480 +
    16_384
  );
}

const support = record(
  {
    reportRetentionDays: integer(1, 3650),
    appReports: optional(appReports, appReportsDefaults),
  },
  (s, path) => {
    if (reportBudgetBytes(s.appReports) > REPORT_BUDGET_BYTES) fail(`${path}.appReports`, BUDGET_TOO_BIG);
  },
);

const tidy = record({
  maxIslandSize: integer(1, 64),
  maxRun: integer(1, 8),
  minNeighbours: integer(0, 7),
  budgetPercent: integer(0, 100),
  skeinPercent: integer(0, 100),
  colorMaxDeltaE: number(0, 100),
  flagRadius: integer(1, 24),
  placeRadius: integer(1, 24),
  mergeDeltaE: optional(number(0, 100), 0),
});

/** Tidy settings from their values in field order. */
function tidyValues(...v: number[]) {
  const [maxIslandSize, maxRun, minNeighbours, budgetPercent, skeinPercent, colorMaxDeltaE, flagRadius, placeRadius, mergeDeltaE] = v;
  return { maxIslandSize, maxRun, minNeighbours, budgetPercent, skeinPercent, colorMaxDeltaE, flagRadius, placeRadius, mergeDeltaE };
}

const FONT_CATEGORIES = ['DISPLAY', 'SANS_SERIF', 'SERIF', 'HANDWRITING', 'MONOSPACE', 'other'] as const;
export type FontCategory = (typeof FONT_CATEGORIES)[number];

const score = number(-100, 100);

function perCategoryShape<T>(check: Check<T>): Record<FontCategory, Check<T>> {
  return Object.fromEntries(FONT_CATEGORIES.map((c) => [c, check])) as Record<FontCategory, Check<T>>;
}

const lettering = record({
  moreFonts: bool,
  largeDownloadBytes: integer(0, 67_108_864),
  readableRowsByCategory: record(perCategoryShape(integer(3, 60))),
  stitchScore: record({ ...perCategoryShape(score), heavyAxis: score }),
  fontsource: optional(bool, true),
  userFontMaxBytes: optional(integer(65_536, 67_108_864), 20_971_520),
  userFontEmbedMaxBytes: optional(integer(0, 33_554_432), 2_097_152),
  systemFonts: optional(bool, true),
  fontFeelTags: optional(bool, false),
  fontFeelSource: optional(oneOf(['google-tags', 'own-tags'] as const), 'google-tags'),
  feelMinScore: optional(integer(0, 100), 50),
  recentFonts: optional(integer(0, 20), 5),
});

const keepDetails = record(
  {
    faceDetection: bool,
    weight: number(1, 50),
    maxProtectedShare: number(0.1, 0.95),
    sharpen: number(0, 2),
    simplifyCleanup: list(integer(0, 16), { min: 2, max: 8 }),
    simplifySmooth: list(integer(0, 4), { min: 2, max: 8 }),
    catchlightMinCells: number(0.1, 3),
    defaultSimplify: integer(0, 7),
    minFacePercent: number(0, 50),
    manyFaces: integer(1, 100),
    mostlyProtectedPercent: number(1, 100),
  },
  (k, path) => {
    if (k.simplifyCleanup.length !== k.simplifySmooth.length) {
      fail(`${path}.simplifySmooth`, 'simplifyCleanup and simplifySmooth must have the same number of stops');
    }
  },
);

const share = record(
  {
    enabled: bool,
    testerLinks: optional(bool, true),
    phoneFollow: optional(bool, true),
    maxSnapshotBytes: integer(10_000, 480_000),
    maxCells: integer(100, 4_000_000),
    maxSharedPatterns: integer(1, 1000),
    maxLinksPerPattern: integer(1, 200),
    testerLinkDays: record({ default: integer(1, 365), max: integer(1, 365) }),
    followIdleDays: integer(1, 365),
    notesPerHourPerLink: integer(1, 1000),
    maxNotesPerLink: integer(1, 10_000),
    reportsToSuspend: integer(1, 100),
    keepNotesDays: integer(0, 365),
    syncSeconds: integer(10, 3600),
  },
  (s, path) => {
    if (s.testerLinkDays.default > s.testerLinkDays.max) fail(`${path}.testerLinkDays.default`, 'must not exceed max');
  },
);

export const PATTERN_MAKER_BODY =
  "Pattern maker gives you a huge head start: a garment drafted to your own measurements, with charts and row-by-row instructions, in minutes instead of days. Because it's new, please check your pattern before you print it or start crocheting. Compare the finished measurements with your own, and make a gauge swatch first. We've checked every garment carefully and haven't found any problems, but every pattern needs testing in real yarn. If anything doesn't look right, please let us know through the support form. It helps us make pattern maker better for everyone.";

export const PATTERN_MAKER_DEFAULTS = {
  beta: true,
  badge: 'Beta',
  title: 'Pattern maker is in beta',
  body: PATTERN_MAKER_BODY,
  gotIt: 'Got it',
  support: 'Contact support',
  printLine: 'Made with Quillora pattern maker (beta). Please check measurements and make a gauge swatch before you start.',
  siteNote: 'New and in beta: please check your pattern and make a gauge swatch before you start.',
};

function buildSchema(host: string) {
  const flagsBlock = record(
    {
      flags: map(switchId, bool, { max: 200, reason: 'at most 200 flags' }),
      messages: list(message, { max: 20 }),
      maintenance: record(
        { active: bool, message: text(500) },
        (m, path) => {
          if (m.active && m.message.trim() === '') fail(`${path}.message`, 'required when active');
        },
      ),
      minimumVersion: nullable(semverText),
      support: optional(support, { reportRetentionDays: 90, appReports: appReportsDefaults }),

      enhance: optional(tidy, tidyValues(1, 1, 2, 6, 15, 8, 5, 3, 0)),
      enhanceStrengths: optional(record({ medium: tidy, strong: tidy }), {
        medium: tidyValues(2, 1, 2, 8, 15, 8, 5, 3, 3),
        strong: tidyValues(3, 2, 2, 12, 15, 8, 5, 3, 5),
      }),
      outline: optional(record({ maxWidth: integer(1, 100) }), { maxWidth: 10 }),
      colorCheck: optional(record({ minDeltaE: number(0, 100), minSharedEdges: integer(1, 1_000_000) }), {
        minDeltaE: 10,
        minSharedEdges: 1,
      }),
      ai: optional(
        record({
          smartSelect: optional(bool, true),
          removeObject: optional(bool, true),
          removeObjectModel: optional(bool, true),
          lineDrawing: optional(bool, true),
          sharpen: optional(bool, true),
        }),
        { smartSelect: true, removeObject: true, removeObjectModel: true, lineDrawing: true, sharpen: true },
      ),
      backgroundRemoval: optional(record({ enabled: bool }), { enabled: true }),
      portraitStudio: optional(record({ graphghanColors: integer(2, 40), c2cColors: integer(2, 40) }), {
        graphghanColors: 18,
        c2cColors: 14,
      }),
      keepDetails: optional(keepDetails, {
        faceDetection: true,
        weight: 6,
        maxProtectedShare: 0.6,
        sharpen: 0.5,
        simplifyCleanup: [0, 1, 2, 4, 6],
        simplifySmooth: [0, 0, 1, 1, 2],
        catchlightMinCells: 0.5,
        defaultSimplify: 2,
        minFacePercent: 1.5,
        manyFaces: 6,
        mostlyProtectedPercent: 60,
      }),
      chartImport: optional(
        record({
          pdf: optional(bool, true),
          colorPhoto: optional(bool, true),
          symbolPhoto: optional(bool, true),
          ocr: optional(bool, true),
          gridConfirmBelow: optional(number(0, 1), 0.67),
          hardToReadShare: optional(number(0, 1), 0.12),
        }),
        { pdf: true, colorPhoto: true, symbolPhoto: true, ocr: true, gridConfirmBelow: 0.67, hardToReadShare: 0.12 },
      ),
      skeinMatch: optional(
        record({
          paperTargetL: number(50, 100),
          brightenerB: number(-30, 0),
          brightenerAllowB: number(-15, 0),
          shadowL: number(0, 100),
          clippedPercent: number(0, 100),
          unevenDeltaE: number(0, 100),
          trimPercent: number(0, 45),
          variegatedDeltaE: number(1, 100),
        }),
        {
          paperTargetL: 92,
          brightenerB: -3,
          brightenerAllowB: 0,
          shadowL: 45,
          clippedPercent: 25,
          unevenDeltaE: 6,
          trimPercent: 15,
          variegatedDeltaE: 15,
        },
      ),
      gaugePhoto: optional(
        record({
          suggestCounts: bool,
          minCountStrength: number(0, 1),
          lowConfidenceStrength: number(0, 1),
          minRulerStrength: number(0, 1),
          tiltPercent: number(0, 50),
          smallSwatchIn: number(0, 12),
        }),
        {
          suggestCounts: true,
          minCountStrength: 0.12,
          lowConfidenceStrength: 0.45,
          minRulerStrength: 0.25,
          tiltPercent: 8,
          smallSwatchIn: 2,
        },
      ),

      stash: optional(
        record({ bitLeftPercent: number(0, 100, { above: true, below: true }), threadBeads: optional(bool, true) }),
        { bitLeftPercent: 33, threadBeads: true },
      ),
      yarnTypical: optional(
        map(
          matching(/^[A-Za-z0-9]{1,32}$/, 32, 'stitch keys are 1 to 32 letters and digits'),
          map(matching(/^[0-7]$/, 1, 'yarn weights are 0 to 7'), number(0, 100, { above: true })),
        ),
        {} as Record<string, Record<string, number>>,
      ),
      yarnMatch: optional(record({ veryCloseDeltaE: number(0, 100), closeDeltaE: number(0, 100) }), {
        veryCloseDeltaE: 6,
        closeDeltaE: 12,
      }),
      yarnLibrary: optional(
        record({
          hiddenLineIds: list(kebabId, { max: 500 }, 'duplicate line ids'),
          correctionUrl: httpsOnHost(host),
        }),
        { hiddenLineIds: [] as string[], correctionUrl: `https://${host}/contact` },
      ),

      layers: optional(
        record({
          maxLayers: integer(2, 500),
          tracingOpacityPercent: integer(5, 95),
          tracingOpacityMinPercent: integer(5, 95),
          tracingOpacityMaxPercent: integer(5, 95),
          tracingPhotoMaxPixels: integer(10_000, 40_000_000),
          fadeOthersPercent: integer(5, 95),
        }),
        {
          maxLayers: 50,
          tracingOpacityPercent: 40,
          tracingOpacityMinPercent: 10,
          tracingOpacityMaxPercent: 90,
          tracingPhotoMaxPixels: 2_000_000,
          fadeOthersPercent: 35,
        },
      ),
      finishedLook: optional(record({ minCellPx: integer(2, 40), redesign: optional(bool, false) }), {
        minCellPx: 8,
        redesign: false,
      }),
      trackProgress: optional(record({ charts: optional(bool, true) }), { charts: true }),
      lettering: optional(lettering, {
        moreFonts: false,
        largeDownloadBytes: 3_145_728,
        readableRowsByCategory: { DISPLAY: 10, SANS_SERIF: 10, SERIF: 12, HANDWRITING: 18, MONOSPACE: 10, other: 12 },
        stitchScore: { DISPLAY: 30, SANS_SERIF: 20, SERIF: 5, HANDWRITING: -20, MONOSPACE: 0, other: 0, heavyAxis: 10 },
        fontsource: true,
        userFontMaxBytes: 20_971_520,
        userFontEmbedMaxBytes: 2_097_152,
        systemFonts: true,
        fontFeelTags: false,
        fontFeelSource: 'google-tags' as const,
        feelMinScore: 50,
        recentFonts: 5,
      }),
      pictureExport: optional(record({ jpegQualityPercent: integer(50, 98) }), { jpegQualityPercent: 92 }),
      shopPictures: optional(
        record({
          sizes: list(record({ id: shortId, width: integer(320, 4096), height: integer(320, 4096) }), { min: 1, max: 12 }),
          pictures: list(oneOf(['cover', 'chart', 'colors', 'closeup'] as const), { max: 4 }),
          peekPercent: record({ min: integer(5, 100), max: integer(5, 100), default: integer(5, 100) }),
          closeupCells: integer(4, 60),
          jpegMaxKb: integer(100, 20_000),
        }),
        {
          sizes: [
            { id: 'square', width: 2000, height: 2000 },
            { id: 'wide', width: 2700, height: 2025 },
            { id: 'tall', width: 1600, height: 2000 },
          ],
          pictures: ['cover', 'chart', 'colors'] as ('cover' | 'chart' | 'colors' | 'closeup')[],
          peekPercent: { min: 20, max: 100, default: 40 },
          closeupCells: 12,
          jpegMaxKb: 1024,
        },
      ),
      buyerCopies: optional(
        record({
          batchWarn: integer(1, 5000),
          batchMax: integer(1, 5000),
          nameHeaders: list(text(60, 1), { max: 40 }),
          orderHeaders: list(text(60, 1), { max: 40 }),
          helpUrl: text(300),
        }),
        {
          batchWarn: 500,
          batchMax: 2000,
          nameHeaders: ['name', 'full name', 'buyer', 'buyer name', 'customer', 'customer name', 'ship name', 'shipping name', 'billing name', 'recipient'],
          orderHeaders: ['order', 'order id', 'order number', 'order no', 'order #', 'order no.', 'transaction id', 'receipt id', 'sale id'],
          helpUrl: '',
        },
      ),
      multiSize: optional(
        record({
          presetIds: list(shortId, { max: 12 }),
          maxCols: integer(50, 5000),
          maxRows: integer(50, 5000),
          detailWarnPercent: number(0, 100),
        }),
        { presetIds: ['baby', 'throw', 'twin', 'queen'], maxCols: 1000, maxRows: 1000, detailWarnPercent: 2 },
      ),
      timelapse: optional(
        record({
          enabled: bool,
          lengths: list(integer(3, 120), { min: 1, max: 6 }),
          defaultLength: integer(3, 120),
          fps: list(integer(12, 60), { min: 1, max: 4 }),
          defaultFps: integer(12, 60),
          holdSeconds: number(0, 10),
          endCardSeconds: number(0, 10),
          quilloraCardSeconds: optional(number(0, 10), 1.5),
          importRevealSeconds: optional(number(0, 10), 1.5),
          bitrate: integer(500_000, 40_000_000),
        }),
        {
          enabled: true,
          lengths: [10, 15, 30, 60],
          defaultLength: 15,
          fps: [24, 30, 60],
          defaultFps: 30,
          holdSeconds: 1.5,
          endCardSeconds: 1.5,
          quilloraCardSeconds: 1.5,
          importRevealSeconds: 1.5,
          bitrate: 6_000_000,
        },
      ),
      patternMaker: optional(
        record({
          beta: bool,
          badge: plainText(20),
          title: plainText(80),
          body: plainText(1200),
          gotIt: plainText(30),
          support: plainText(40),
          printLine: plainText(240),
          siteNote: plainText(240),
        }),
        PATTERN_MAKER_DEFAULTS,
      ),
      voiceCommands: optional(record({ enabled: bool, quietMinutes: integer(1, 120) }), { enabled: false, quietMinutes: 10 }),
      share: optional(share, {
        enabled: true,
        testerLinks: true,
        phoneFollow: true,
        maxSnapshotBytes: 450_000,
        maxCells: 1_000_000,
        maxSharedPatterns: 50,
        maxLinksPerPattern: 30,
        testerLinkDays: { default: 60, max: 180 },
        followIdleDays: 90,
        notesPerHourPerLink: 60,
        maxNotesPerLink: 500,
        reportsToSuspend: 3,
        keepNotesDays: 30,
        syncSeconds: 30,
      }),
    },
    (flags, path) => {
      const ids = flags.messages.map((m) => m.id);
      if (new Set(ids).size !== ids.length) fail(`${path}.messages`, 'duplicate message ids');
    },
  );

  const storeBlock = record({
    audience: optional(oneOf(['everyone', 'beta_list', 'owner_only'] as const), 'everyone'),
    restrictedAudienceMinAppVersion: optional(
      nullable(matching(/^\d+\.\d+\.\d+$/, 80, 'must be a version like 1.2.3')),
      null,
    ),
    graphicsEnabled: optional(bool, false),
    featuredTemplateIds: list(kebabId, { max: 200 }, 'duplicate template ids'),
    showPlaceholders: bool,
    newBadgeDays: integer(0, 365),
    packageCopy: optional(
      map(text(Number.MAX_SAFE_INTEGER, 1), plainText(1600, 'plain text only')),
      undefined as Record<string, string> | undefined,
    ),
  });

  return record({
    v: oneOf([1] as const),
    serial: integer(0, Number.MAX_SAFE_INTEGER),
    issuedAt: isoTime,
    flags: flagsBlock,
    store: storeBlock,
  });
}


export type RemoteConfigPayload = ReturnType<ReturnType<typeof buildSchema>>;
export type FlagsBlock = RemoteConfigPayload['flags'];
export type StoreBlock = RemoteConfigPayload['store'];
export type ConfigMessage = FlagsBlock['messages'][number];
export type AppReports = typeof appReportsDefaults;

const schemas = new Map<string, ReturnType<typeof buildSchema>>();

function schemaFor(host: string) {
  let schema = schemas.get(host);
  if (!schema) {
    schema = buildSchema(host);
    schemas.set(host, schema);
  }
  return schema;
}

export type PayloadCheck = { ok: true; payload: RemoteConfigPayload } | { ok: false; path: string; reason: string };

/** Checks a decoded payload; the answer is frozen, with defaults filled in and unlisted keys dropped. */
export function checkPayload(raw: unknown, options: { webHost?: string } = {}): PayloadCheck {
  try {
    const payload = schemaFor(options.webHost ?? makerWebHost())(raw, 'payload');
    return { ok: true, payload: deepFreeze(payload) };
  } catch (error) {
    if (error instanceof SchemaError) return { ok: false, path: error.path, reason: error.reason };
    throw error;
  }
}

export const BUILT_IN_SWITCHES = [
  'colorways',
  'gradients',
  'object-effects',
  'pattern-maker',
  'pattern-maker.home-card',
  'pattern-maker.side-list',
] as const;

/** The payload in force when no valid document is at hand. */
export function builtInPayload(options: { webHost?: string } = {}): RemoteConfigPayload {
  const raw = {
    v: 1,
    serial: 0,
    issuedAt: '2026-09-19T00:00:00.000Z',
    flags: {
      flags: Object.fromEntries(BUILT_IN_SWITCHES.map((id) => [id, true])),
      messages: [],
      maintenance: { active: false, message: '' },
      minimumVersion: null,
      finishedLook: { minCellPx: 8, redesign: true },
      voiceCommands: { enabled: true, quietMinutes: 10 },
    },
    store: { featuredTemplateIds: [], showPlaceholders: false, newBadgeDays: 30 },
  };
  const checked = checkPayload(raw, options);
  if (!checked.ok) throw new Error(`built-in configuration is invalid at ${checked.path}: ${checked.reason}`);
  return checked.payload;
}

