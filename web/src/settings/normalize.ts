// Turns whatever settings.json holds into a complete, valid record: every
// field is checked on its own and falls back to its default.
import { readInstructionFormat, INSTRUCTION_PRESETS, type InstructionPreset } from '../instructions/format-reader';
import { readCustomTheme, type CustomTheme } from '../theme/custom';
import {
  CRAFT_IDS, type BrandSettings, type CraftId, type PrintSections, type ReadAloudSettings, type SavedGradient,
  type Settings, type TileMemory, type WatermarkPosition,
} from './types';

type Rec = Record<string, unknown>;
const isRecord = (v: unknown): v is Rec => typeof v === 'object' && v !== null && !Array.isArray(v);
const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const bool = (v: unknown, d: boolean) => (typeof v === 'boolean' ? v : d);
function oneOf<T extends string | number>(v: unknown, values: readonly T[], d: T): T {
  return (values as readonly unknown[]).includes(v) ? (v as T) : d;
}
const text = (v: unknown, d: string, max?: number) => (typeof v === 'string' ? (max ? v.slice(0, max) : v) : d);
const clamp = (n: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, n));

export const SELECTION_MENU_ACTIONS = [
  'cut', 'copy', 'paste', 'deselect', 'color', 'pick', 'whereUsed', 'selectAllColor', 'replaceColor', 'mergeColor',
  'erase', 'noStitch', 'closeLines', 'outline', 'flipH', 'flipV', 'rotateLeft', 'rotateRight', 'crop', 'zoom',
  'fillHere', 'zoomFit', 'insertRowAbove', 'insertRowBelow', 'insertColLeft', 'insertColRight', 'deleteRow', 'deleteCol',
] as const;
export const PIECE_MENU_ACTIONS = ['place', 'rotateLeft', 'rotateRight', 'flipH', 'flipV', 'cancel', 'copy', 'cut'] as const;
export const TEXT_MENU_ACTIONS = ['editWords', 'deleteText', 'copy'] as const;

export const DEFAULT_SELECTION_MENU = [
  'copy', 'paste', 'erase', 'color', 'closeLines', 'insertRowAbove', 'insertRowBelow', 'insertColLeft', 'insertColRight',
];
export const DEFAULT_PIECE_MENU = ['place', 'rotateRight', 'flipH', 'copy', 'cancel'];
export const DEFAULT_TEXT_MENU = ['editWords', 'copy', 'deleteText'];
const EARLIER_SELECTION_DEFAULTS = [
  ['erase', 'color'],
  ['copy', 'paste', 'erase', 'color'],
  ['copy', 'paste', 'erase', 'color', 'insertRowAbove', 'insertRowBelow', 'insertColLeft', 'insertColRight'],
];

const WATERMARK_POSITIONS: readonly WatermarkPosition[] = [
  'topLeft', 'topCenter', 'topRight', 'middleLeft', 'center', 'middleRight', 'bottomLeft', 'bottomCenter', 'bottomRight',
];

/** Units and crochet terms by the locale's region. */
export function localeDefaults(locale: string): { units: 'imperial' | 'metric'; terms: 'US' | 'UK' } {
  let region = '';
  try {
    // Most locales name their region ("en-US"): the likely-subtags lookup (milliseconds at start-up,
    // its data loaded on first use) is only for those that do not ("en") or name the unknown region
    // ("en-ZZ", "en-999"), which the lookup replaces with the language's likely one.
    const given = new Intl.Locale(locale);
    const named = given.region !== undefined && given.region !== 'ZZ' && given.region !== '999';
    region = (named ? given.region : given.maximize().region) ?? '';
  } catch {
    region = '';
  }
  return {
    units: region === '' || ['US', 'LR', 'MM'].includes(region) ? 'imperial' : 'metric',
    terms: ['GB', 'IE', 'AU', 'NZ', 'ZA'].includes(region) ? 'UK' : 'US',
  };
}

export function defaultBrand(): BrandSettings {
  return {
    businessName: '', logo: null, terms: '', patternNumber: '', version: '', shop: '',
    print: { placement: 'everyPage' },
    watermark: { on: false, use: 'logo', position: 'bottomRight', opacity: 35, size: 20 },
  };
}

export function defaultReadAloud(): ReadAloudSettings {
  return {
    voice: null, rate: 1, unit: 'row', colors: 'names', listenSensitivity: 'strict', listenMode: 'open',
    listenNoticeSeen: false,
  };
}

/** A table keyed by ids read from the file: no prototype, so "__proto__" or "constructor" is just an id. */
const idTable = <T,>(): Record<string, T> => Object.create(null) as Record<string, T>;

export function defaultSettings(locale: string): Settings {
  const { units, terms } = localeDefaults(locale);
  return {
    version: 1,
    colorValueFormat: 'hex',
    printExportSections: null,
    appearance: {
      follow: 'system', lightTheme: 'linen', darkTheme: 'charcoal', highContrast: false, customThemes: [],
      uiScale: 1, density: 'auto', largePointer: false, reduceMotion: false, showSplash: true,
    },
    lastSeenVersion: null,
    editor: { showZoomSlider: true, handedness: 'right', units, terms, wheel: 'scroll', fingerInput: 'auto' },
    mode: { value: 'simple', touched: false },
    pickReturn: true,
    showHints: true,
    timelapseRecording: true,
    toolbarStyle: 'labeled',
    lastCraft: 'graphghan',
    tiles: idTable(),
    palette: { recent: [], usage: idTable() },
    dismissedHints: [],
    instructionFormat: null,
    ownedTemplates: [],
    updateChannel: 'stable',
    brand: defaultBrand(),
    readAloud: defaultReadAloud(),
    selectionMenu: [...DEFAULT_SELECTION_MENU],
    pieceMenu: [...DEFAULT_PIECE_MENU],
    textMenu: [...DEFAULT_TEXT_MENU],
    userGradients: [],
    spotlightColor: null,
  };
}

const SECTION_KEYS = ['cover', 'notes', 'materials', 'chart', 'instructions', 'terms'] as const;

function printSections(v: unknown): PrintSections | null {
  if (!isRecord(v) || !SECTION_KEYS.every((k) => typeof v[k] === 'boolean')) return null;
  const s = Object.fromEntries(SECTION_KEYS.map((k) => [k, v[k]])) as unknown as PrintSections;
  const oldChartOnly = !s.cover && !s.notes && s.materials && s.chart && !s.instructions && !s.terms;
  return oldChartOnly ? { cover: true, notes: true, materials: true, chart: true, instructions: false, terms: true } : s;
}

function tiles(v: unknown): Record<string, TileMemory> {
  const out = idTable<TileMemory>();
  if (!isRecord(v)) return out;
  for (const [id, raw] of Object.entries(v)) {
    if (!isRecord(raw)) continue;
    const t: TileMemory = {};
    if (typeof raw.stitch === 'string') t.stitch = raw.stitch;
    if (typeof raw.sizeId === 'string') t.sizeId = raw.sizeId;
    if (Number.isInteger(raw.yarnWeight) && (raw.yarnWeight as number) >= 0 && (raw.yarnWeight as number) <= 7)
      t.yarnWeight = raw.yarnWeight as number;
    if (isNum(raw.usedAt) && raw.usedAt >= 0) t.usedAt = raw.usedAt;
    const c = raw.custom;
    if (isRecord(c) && isNum(c.width) && isNum(c.height) && (c.by === 'finished' || c.by === 'count'))
      t.custom = { width: c.width, height: c.height, by: c.by };
    out[id] = t;
  }
  return out;
}

/** Only texts; a repeated id keeps its last place; "notes:" ids bounded. */
export function normalizeDismissedHints(v: unknown): string[] {
  if (!Array.isArray(v)) return [];
  const seen = new Set<string>();
  const kept: string[] = [];
  let notes = 0;
  for (let i = v.length - 1; i >= 0; i--) {
    const id = v[i];
    if (typeof id !== 'string' || seen.has(id)) continue;
    seen.add(id);
    if (id.startsWith('notes:')) {
      if (notes >= 500 || id.length > 8192) continue;
      notes++;
    }
    kept.push(id);
  }
  return kept.reverse();
}

function instructionFormat(v: unknown): Settings['instructionFormat'] {
  if (v === null || v === undefined) return null;
  if (isRecord(v) && Object.keys(v).length === 1 && (INSTRUCTION_PRESETS as readonly unknown[]).includes(v.preset))
    return { preset: v.preset as InstructionPreset };
  if (!isRecord(v)) return null;
  return readInstructionFormat(v).format;
}

function brand(v: unknown): BrandSettings {
  const d = defaultBrand();
  if (!isRecord(v)) return d;
  let logo: BrandSettings['logo'] = null;
  if (isRecord(v.logo) && typeof v.logo.name === 'string' && typeof v.logo.type === 'string' && isNum(v.logo.bytes)) {
    const bytes = Math.floor(v.logo.bytes);
    if (bytes > 0) logo = { name: v.logo.name.slice(0, 200), type: v.logo.type, bytes };
  }
  let placement: BrandSettings['print']['placement'] = d.print.placement;
  const print = isRecord(v.print) ? v.print : {};
  if (['off', 'cover', 'everyPage'].includes(print.placement as string)) placement = print.placement as typeof placement;
  else if ('footer' in print || 'scope' in print)
    placement = print.footer === false ? 'off' : print.scope === 'first' ? 'cover' : 'everyPage';
  const w = isRecord(v.watermark) ? v.watermark : {};
  const percent = (x: unknown, lo: number, hi: number, def: number) => (isNum(x) ? clamp(Math.round(x), lo, hi) : def);
  return {
    businessName: text(v.businessName, '', 80),
    logo,
    terms: text(v.terms, '', 4000),
    patternNumber: text(v.patternNumber, '', 80),
    version: text(v.version, '', 80),
    shop: text(v.shop, '', 80),
    print: { placement },
    watermark: {
      on: bool(w.on, false),
      use: oneOf(w.use, ['logo', 'name'] as const, 'logo'),
      position: oneOf(w.position, WATERMARK_POSITIONS, 'bottomRight'),
      opacity: percent(w.opacity, 5, 100, 35),
      size: percent(w.size, 5, 60, 20),
    },
  };
}

function readAloud(v: unknown): ReadAloudSettings {
  const d = defaultReadAloud();
  if (!isRecord(v)) return d;
  return {
    voice: typeof v.voice === 'string' && v.voice.length >= 1 && v.voice.length <= 512 ? v.voice : null,
    rate: isNum(v.rate) ? clamp(v.rate, 0.5, 2) : 1,
    unit: oneOf(v.unit, ['row', 'color'] as const, 'row'),
    colors: oneOf(v.colors, ['names', 'letters'] as const, 'names'),
    listenSensitivity: oneOf(v.listenSensitivity, ['strict', 'relaxed'] as const, 'strict'),
    listenMode: oneOf(v.listenMode, ['open', 'hold'] as const, 'open'),
    listenNoticeSeen: bool(v.listenNoticeSeen, false),
  };
}

function actionList(v: unknown, known: readonly string[], defaults: string[]): string[] {
  if (!Array.isArray(v)) return [...defaults];
  const out: string[] = [];
  for (const id of v) if (typeof id === 'string' && known.includes(id) && !out.includes(id)) out.push(id);
  return out;
}

function selectionMenu(v: unknown): string[] {
  const list = actionList(v, SELECTION_MENU_ACTIONS, DEFAULT_SELECTION_MENU);
  const isOld = EARLIER_SELECTION_DEFAULTS.some((old) => old.length === list.length && old.every((a, i) => a === list[i]));
  return isOld ? [...DEFAULT_SELECTION_MENU] : list;
}

function gradients(v: unknown): SavedGradient[] {
  if (!Array.isArray(v)) return [];
  const out: SavedGradient[] = [];
  for (const g of v) {
    if (out.length >= 100) break;
    if (!isRecord(g) || typeof g.name !== 'string') continue;
    if (!['linear', 'radial', 'angle', 'reflected', 'diamond'].includes(g.type as string)) continue;
    if (!['bands', 'dither', 'confetti'].includes(g.blend as string)) continue;
    if (!Number.isInteger(g.steps) || (g.steps as number) < 2 || (g.steps as number) > 12) continue;
    if (!Array.isArray(g.stops) || g.stops.length < 2) continue;
    const stops = g.stops.filter(
      (s): s is SavedGradient['stops'][number] =>
        isRecord(s) && isNum(s.location) && isRecord(s.color) && isNum(s.color.r) && isNum(s.color.g) && isNum(s.color.b),
    );
    if (stops.length !== g.stops.length) continue;
    out.push({
      name: g.name,
      type: g.type as SavedGradient['type'],
      blend: g.blend as SavedGradient['blend'],
      steps: g.steps as number,
      stops: stops.map((s) => ({ location: s.location, color: { r: s.color.r, g: s.color.g, b: s.color.b } })),
    });
  }
  return out;
}

function spotlight(v: unknown): Settings['spotlightColor'] {
  if (!isRecord(v) || !['r', 'g', 'b'].every((c) => c in v)) return null;
  if (!['r', 'g', 'b'].some((c) => isNum(v[c]))) return null;
  const ch = (x: unknown) => (isNum(x) ? clamp(Math.round(x), 0, 255) : 0);
  return { r: ch(v.r), g: ch(v.g), b: ch(v.b) };
}

function customThemes(v: unknown): CustomTheme[] {
  if (!Array.isArray(v)) return [];
  const taken = new Set<string>();
  const suffixes = new Map<string, number>();
  const out: CustomTheme[] = [];
  for (const entry of v) {
    const read = readCustomTheme(entry, taken, suffixes);
    if (!read.ok) continue;
    taken.add(read.theme.id);
    out.push(read.theme);
  }
  return out;
}

export function normalizeSettings(raw: unknown, locale: string): Settings {
  const d = defaultSettings(locale);
  if (!isRecord(raw)) return d;
  const a = isRecord(raw.appearance) ? raw.appearance : {};
  const e = isRecord(raw.editor) ? raw.editor : {};
  const m = isRecord(raw.mode) ? raw.mode : {};
  const p = isRecord(raw.palette) ? raw.palette : {};
  const usage: Settings['palette']['usage'] = idTable();
  if (isRecord(p.usage)) {
    for (const [id, u] of Object.entries(p.usage)) {
      if (isRecord(u) && isNum(u.count) && isNum(u.last)) usage[id] = { count: u.count, last: u.last };
    }
  }
  const settings: Settings = {
    version: 1,
    colorValueFormat: oneOf(raw.colorValueFormat, ['hex', 'rgb'] as const, 'hex'),
    printExportSections: printSections(raw.printExportSections),
    appearance: {
      follow: oneOf(a.follow, ['system', 'light', 'dark'] as const, 'system'),
      lightTheme: text(a.lightTheme, 'linen'),
      darkTheme: text(a.darkTheme, 'charcoal'),
      highContrast: bool(a.highContrast, false),
      customThemes: customThemes(a.customThemes),
      uiScale: oneOf(a.uiScale, [1, 1.25, 1.5, 1.75, 2] as const, 1),
      density: oneOf(a.density, ['auto', 'on', 'off'] as const, 'auto'),
      largePointer: bool(a.largePointer, false),
      reduceMotion: bool(a.reduceMotion, false),
      showSplash: bool(a.showSplash, true),
    },
    lastSeenVersion: typeof raw.lastSeenVersion === 'string' ? raw.lastSeenVersion : null,
    editor: {
      showZoomSlider: bool(e.showZoomSlider, true),
      handedness: oneOf(e.handedness, ['right', 'left'] as const, 'right'),
      units: oneOf(e.units, ['imperial', 'metric'] as const, d.editor.units),
      terms: oneOf(e.terms, ['US', 'UK'] as const, d.editor.terms),
      wheel: oneOf(e.wheel, ['scroll', 'zoom'] as const, 'scroll'),
      fingerInput: oneOf(e.fingerInput, ['auto', 'draw', 'navigate'] as const, 'auto'),
    },
    mode: { value: oneOf(m.value, ['simple', 'advanced'] as const, 'simple'), touched: bool(m.touched, false) },
    pickReturn: bool(raw.pickReturn, true),
    showHints: bool(raw.showHints, true),
    timelapseRecording: bool(raw.timelapseRecording, true),
    toolbarStyle: oneOf(raw.toolbarStyle, ['labeled', 'compact'] as const, 'labeled'),
    lastCraft: oneOf(raw.lastCraft, CRAFT_IDS, 'graphghan' as CraftId),
    tiles: tiles(raw.tiles),
    palette: {
      recent: Array.isArray(p.recent) ? p.recent.filter((x): x is string => typeof x === 'string').slice(0, 20) : [],
      usage,
    },
    dismissedHints: normalizeDismissedHints(raw.dismissedHints),
    instructionFormat: instructionFormat(raw.instructionFormat),
    ownedTemplates: Array.isArray(raw.ownedTemplates) ? raw.ownedTemplates.filter(isRecord).slice(0, 50) : [],
    updateChannel: oneOf(raw.updateChannel, ['stable', 'beta'] as const, 'stable'),
    brand: brand(raw.brand),
    readAloud: readAloud(raw.readAloud),
    selectionMenu: selectionMenu(raw.selectionMenu),
    pieceMenu: actionList(raw.pieceMenu, PIECE_MENU_ACTIONS, DEFAULT_PIECE_MENU),
    textMenu: actionList(raw.textMenu, TEXT_MENU_ACTIONS, DEFAULT_TEXT_MENU),
    userGradients: gradients(raw.userGradients),
    spotlightColor: spotlight(raw.spotlightColor),
  };
  if (raw.printExportEssentials === true) settings.printExportEssentials = true;
  return settings;
}
