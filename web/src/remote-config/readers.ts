// Defensive readers of the configuration's values, one per reading feature. A
// switch counts only when it is exactly true ("on only when exactly true") or
// stays on unless it is exactly false ("off only when exactly false"), and a
// value outside what the feature can use falls back to the built-in.

import { PATTERN_MAKER_DEFAULTS, type RemoteConfigPayload } from './schema';

type Config = RemoteConfigPayload;

const isTrue = (value: unknown) => value === true;
const notFalse = (value: unknown) => value !== false;

function intIn(value: unknown, min: number, max: number): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= min && value <= max;
}

function numberIn(value: unknown, min: number, max: number): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value >= min && value <= max;
}

/** A switch of the switch map: on only when its own entry is exactly true. */
export function switchOn(config: Config, id: string): boolean {
  const switches = config.flags.flags;
  return Object.hasOwn(switches, id) && switches[id] === true;
}

/** The pattern maker's places on the start screen count only while the pattern maker is on. */
export function patternMakerPlaces(config: Config) {
  const enabled = switchOn(config, 'pattern-maker');
  return {
    enabled,
    homeCard: enabled && switchOn(config, 'pattern-maker.home-card'),
    sideList: enabled && switchOn(config, 'pattern-maker.side-list'),
  };
}

export function reportRetentionDays(config: Config): number {
  const days = config.flags.support?.reportRetentionDays;
  return intIn(days, 1, 3650) ? days : 90;
}

/** The problem report is offered only when switched on exactly and the web API is there. */
export function problemReportsEnabled(config: Config, apiAvailable: boolean): boolean {
  return apiAvailable && isTrue(config.flags.support?.appReports?.enabled);
}

export function pictureTools(config: Config) {
  const ai = config.flags.ai;
  return {
    smartSelect: notFalse(ai?.smartSelect),
    removeObject: isTrue(ai?.removeObject),
    removeObjectModel: notFalse(ai?.removeObjectModel),
    lineDrawing: notFalse(ai?.lineDrawing),
    sharpen: notFalse(ai?.sharpen),
  };
}

export function backgroundRemovalEnabled(config: Config): boolean {
  return notFalse(config.flags.backgroundRemoval?.enabled);
}

/** The tidy settings of a strength, percentages as fractions. */
export function tidySettings(config: Config, strength: 'gentle' | 'medium' | 'strong') {
  const t = strength === 'gentle' ? config.flags.enhance : config.flags.enhanceStrengths[strength];
  return {
    maxIslandSize: t.maxIslandSize,
    maxRun: t.maxRun,
    minNeighbours: t.minNeighbours,
    budget: t.budgetPercent / 100,
    skein: t.skeinPercent / 100,
    colorMaxDeltaE: t.colorMaxDeltaE,
    flagRadius: t.flagRadius,
    placeRadius: t.placeRadius,
    mergeDeltaE: t.mergeDeltaE,
  };
}

export function portraitColorCount(config: Config, craft: string): number {
  const studio = config.flags.portraitStudio;
  const [value, builtIn] = craft === 'c2c' ? [studio?.c2cColors, 14] : [studio?.graphghanColors, 18];
  return intIn(value, 2, 40) ? value : builtIn;
}

export function keepDetailsSettings(config: Config) {
  const k = config.flags.keepDetails;
  const lastStop = Math.max(0, k.simplifyCleanup.length - 1);
  return { ...k, faceDetection: notFalse(k.faceDetection), defaultSimplify: Math.min(k.defaultSimplify, lastStop) };
}

export function suggestGaugeCounts(config: Config): boolean {
  return isTrue(config.flags.gaugePhoto?.suggestCounts);
}

export function threadBeads(config: Config): boolean {
  return notFalse(config.flags.stash?.threadBeads);
}

/** The yarn library's correction link, checked again; the built-in address when it fails. */
export function yarnCorrectionUrl(config: Config, webHost: string): string {
  const builtIn = `https://${webHost}/contact`;
  const value = config.flags.yarnLibrary?.correctionUrl;
  if (typeof value !== 'string' || value.length > 2048) return builtIn;
  try {
    const url = new URL(value);
    const ok = url.protocol === 'https:' && url.hostname === webHost && url.port === '' && !url.username && !url.password;
    return ok ? value : builtIn;
  } catch {
    return builtIn;
  }
}

export function finishedLook(config: Config) {
  const look = config.flags.finishedLook;
  return {
    redesign: isTrue(look?.redesign),
    minCellPx: numberIn(look?.minCellPx, 2, 40) ? look.minCellPx : 8,
  };
}

export function trackProgressCharts(config: Config): boolean {
  return isTrue(config.flags.trackProgress?.charts);
}

export function fontSources(config: Config) {
  const l = config.flags.lettering;
  return {
    signedCatalogue: isTrue(l?.moreFonts),
    webFonts: notFalse(l?.fontsource),
    installedFonts: notFalse(l?.systemFonts),
    fontFeelTags: isTrue(l?.fontFeelTags),
  };
}

/** JPEG quality from 0.5 to 0.98, or undefined for the exporter's own default. */
export function pictureExportQuality(config: Config): number | undefined {
  const value = config.flags.pictureExport?.jpegQualityPercent;
  return intIn(value, 50, 98) ? value / 100 : undefined;
}

export function shopPictureMaxKb(config: Config): number {
  const value = config.flags.shopPictures?.jpegMaxKb;
  return typeof value === 'number' && Number.isFinite(value) && value >= 100 ? value : 1024;
}

export function buyerCopiesHelpUrl(config: Config): string | null {
  const value = config.flags.buyerCopies?.helpUrl;
  return typeof value === 'string' && value.startsWith('https://') ? value : null;
}

export function multiSizeDetailWarn(config: Config): number {
  return config.flags.multiSize.detailWarnPercent / 100;
}

const BUILT_IN_LENGTH = 15;
const BUILT_IN_FPS = 30;

function pickDefault(value: number, choices: readonly number[], builtIn: number): number {
  if (choices.includes(value)) return value;
  if (choices.includes(builtIn)) return builtIn;
  return choices[0];
}

export function timelapseSettings(config: Config) {
  const t = config.flags.timelapse;
  return {
    ...t,
    enabled: t.enabled !== false,
    defaultLength: pickDefault(t.defaultLength, t.lengths, BUILT_IN_LENGTH),
    defaultFps: pickDefault(t.defaultFps, t.fps, BUILT_IN_FPS),
  };
}

// The built-in English texts; a document text equal to one of them is no text of its own.
const { beta: _beta, siteNote: _siteNote, ...PATTERN_MAKER_ENGLISH } = PATTERN_MAKER_DEFAULTS;

export type PatternMakerTextRole = keyof typeof PATTERN_MAKER_ENGLISH;

/**
 * The beta notice: shown unless switched off exactly. A text is the
 * document's own only when it is not blank and differs from the built-in
 * English; null means "use the interface's own (translated) string".
 */
export function patternMakerNotice(config: Config) {
  const pm = config.flags.patternMaker;
  const texts = {} as Record<PatternMakerTextRole, string | null>;
  for (const role of Object.keys(PATTERN_MAKER_ENGLISH) as PatternMakerTextRole[]) {
    const value = pm?.[role];
    texts[role] = typeof value === 'string' && value.trim() !== '' && value !== PATTERN_MAKER_ENGLISH[role] ? value : null;
  }
  return { beta: notFalse(pm?.beta), texts };
}

export function voiceCommands(config: Config) {
  const v = config.flags.voiceCommands;
  return { enabled: isTrue(v?.enabled), quietMinutes: intIn(v?.quietMinutes, 1, 120) ? v.quietMinutes : 10 };
}

export function shareCommands(config: Config) {
  const s = config.flags.share;
  const enabled = isTrue(s?.enabled);
  return { sendToTesters: enabled && isTrue(s?.testerLinks), followOnPhone: enabled && isTrue(s?.phoneFollow) };
}

export function storeGraphicsEnabled(config: Config): boolean {
  return isTrue(config.store.graphicsEnabled);
}

export function showTemplatePlaceholders(config: Config): boolean {
  return isTrue(config.store.showPlaceholders);
}

export type ShopPictureKind = 'cover' | 'chart' | 'colors' | 'closeup';
export const SHOP_PICTURE_KINDS: readonly ShopPictureKind[] = ['cover', 'chart', 'colors', 'closeup'];

export interface ShopPictureSize { id: string; width: number; height: number }

export interface ShopPictureSettings {
  sizes: ShopPictureSize[];
  pictures: ShopPictureKind[];
  peekPercent: { min: number; max: number; default: number };
  closeupCells: number;
  /** The byte budget of one JPEG. */
  jpegMaxBytes: number;
}

const SHOP_SIZES: readonly ShopPictureSize[] = [
  { id: 'square', width: 2000, height: 2000 },
  { id: 'wide', width: 2700, height: 2025 },
  { id: 'tall', width: 1600, height: 2000 },
];

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const clampTo = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The shop-picture block, each value checked on its own and otherwise its default. */
export function shopPictureSettings(config: Config): ShopPictureSettings {
  const raw: unknown = config.flags.shopPictures;
  const block = raw && typeof raw === 'object' ? (raw as Record<string, unknown>) : {};
  const sizes: ShopPictureSize[] = [];
  const seen = new Set<string>();
  for (const entry of Array.isArray(block.sizes) ? block.sizes : []) {
    if (sizes.length === 12) break;
    if (!entry || typeof entry !== 'object') continue;
    const { id, width, height } = entry as Record<string, unknown>;
    if (typeof id !== 'string' || !/^[a-z0-9-]{1,32}$/.test(id) || !finite(width) || !finite(height)) continue;
    const w = Math.round(width), h = Math.round(height);
    if (Math.min(w, h) < 320 || Math.max(w, h) > 4096 || w * h > 16_777_216 || seen.has(id)) continue;
    seen.add(id);
    sizes.push({ id, width: w, height: h });
  }
  const asked = Array.isArray(block.pictures) ? block.pictures : null;
  const pictures = asked ? SHOP_PICTURE_KINDS.filter((k) => asked.includes(k)) : ['cover', 'chart', 'colors'] as ShopPictureKind[];
  const peek = block.peekPercent && typeof block.peekPercent === 'object' ? (block.peekPercent as Record<string, unknown>) : {};
  const min = finite(peek.min) ? clampTo(Math.round(peek.min), 5, 100) : 20;
  const max = finite(peek.max) ? clampTo(Math.round(peek.max), min, 100) : Math.max(min, 100);
  const dflt = finite(peek.default) ? clampTo(Math.round(peek.default), min, max) : clampTo(40, min, max);
  const closeup = finite(block.closeupCells) ? clampTo(Math.round(block.closeupCells), 4, 60) : 12;
  const kb = finite(block.jpegMaxKb) && block.jpegMaxKb >= 100 ? block.jpegMaxKb : 1024;
  return {
    sizes: sizes.length > 0 ? sizes : SHOP_SIZES.map((s) => ({ ...s })),
    pictures,
    peekPercent: { min, max, default: dflt },
    closeupCells: closeup,
    jpegMaxBytes: kb * 1024,
  };
}
