/**
 * The palette's yarn operations: typed yarn fields, linking a colour to a
 * shade of the yarn library (or back to a colour of one's own), and matching
 * every colour to one line. Each is one undoable step with its history label.
 */
import {
  closenessWord, orderedPalette, paletteEntry, sanitizeThresholds, updatePaletteEntry,
  type ClosenessThresholds, type ClosenessWord, type PaletteEntry, type Pattern, type YarnInfo,
} from '../core';
import {
  StashStore, defaultItemKind, entriesFromChart, nearestShades, nearestShadesInLine, normalizeShadeCode, readStashSettings, stashEntryFor, yarnLibrary,
  type StashEntry, type StashSettings, type YarnLibrary, type YarnLine, type YarnShade,
} from '../yarn';
import type { EditorController } from './canvas/controller';
import { backgroundKeyOf, hasBackgroundColor } from './paint-colors';
import { mergeInto, mergeSquares, hasObjectStitches, leavePalette, usedKeys } from './palette-ops';

export const METERS_PER_YARD = 0.9144;

/** Limits of the typed fields: text lengths and number ranges. */
export const YARN_TEXT_LIMITS = { brand: 80, line: 80, colorName: 60, colorCode: 24 } as const;
export type YarnTextField = keyof typeof YARN_TEXT_LIMITS;
export type YarnNumberField = 'weight' | 'yardsPerSkein' | 'gramsPerSkein';
const NUMBER_RANGES: Readonly<Record<YarnNumberField, [number, number]>> = { weight: [0, 7], yardsPerSkein: [0, 100_000], gramsPerSkein: [0, 100_000] };
/** Changing one of these means another yarn: the link to the library line no longer holds. */
const IDENTITY_FIELDS: readonly string[] = ['brand', 'line', 'colorName', 'colorCode'];

/** The library the editor matches against: the host's, else the built-in one less the lines the remote configuration hides. */
export function libraryOf(ctl: EditorController): YarnLibrary {
  const given = ctl.props.yarnLibrary as Partial<YarnLibrary> & { hiddenLineIds?: unknown } | undefined;
  if (given && Array.isArray(given.lines) && typeof given.findLine === 'function') return given as YarnLibrary;
  return yarnLibrary(Array.isArray(given?.hiddenLineIds) ? given.hiddenLineIds : []);
}

/** The closeness limits of the remote configuration's `yarnMatch` block. */
export function closenessOf(ctl: EditorController): ClosenessThresholds {
  const c = ctl.props.yarnCloseness as Record<string, unknown> | undefined;
  return sanitizeThresholds({ veryClose: c?.veryCloseDeltaE ?? c?.veryClose, close: c?.closeDeltaE ?? c?.close });
}
export const closeness = (deltaE: number, limits: ClosenessThresholds): ClosenessWord => closenessWord(deltaE, limits);

/** The locale dates are written in: the page's language, else the browser's. */
export function interfaceLocale(): string {
  return (typeof document !== 'undefined' && document.documentElement.lang) || (typeof navigator !== 'undefined' && navigator.language) || 'en-US';
}

/** Whether the craft is worked in yarn (not thread, drills or beads). */
export function workedInYarn(pattern: Pick<Pattern, 'craft'>): boolean {
  return !['crossStitch', 'diamondPainting', 'beadLoom', 'beadPeyote', 'beadBrick'].includes(pattern.craft);
}

/** The yarn record with one typed field written: blanks and bad numbers drop it; another yarn drops the link. */
export function withYarnField(yarn: YarnInfo | undefined, field: YarnTextField | YarnNumberField, value: unknown): YarnInfo | undefined {
  const next: Record<string, unknown> = { ...(yarn ?? {}) };
  if (field in YARN_TEXT_LIMITS) {
    const text = typeof value === 'string' ? value.trim().slice(0, YARN_TEXT_LIMITS[field as YarnTextField]) : '';
    const before = typeof next[field] === 'string' ? (next[field] as string) : '';
    const same = field === 'colorCode' ? normalizeShadeCode(before) === normalizeShadeCode(text) : before === text;
    if (text === '') delete next[field];
    else next[field] = text;
    if (!same && IDENTITY_FIELDS.includes(field)) delete next.lineId;
  } else {
    const [min, max] = NUMBER_RANGES[field as YarnNumberField];
    const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
    const ok = Number.isFinite(n) && n >= min && n <= max && !(field !== 'weight' && n === 0) && (field !== 'weight' || Number.isInteger(n));
    if (ok) next[field] = n;
    else delete next[field];
  }
  return Object.keys(next).length ? (next as YarnInfo) : undefined;
}

/** Writes one typed yarn field; yards come in metres on metric charts. */
export function setYarnField(ctl: EditorController, key: number, field: YarnTextField | YarnNumberField, value: unknown): boolean {
  const entry = paletteEntry(ctl.doc.pattern, key);
  if (!entry) return false;
  let v = value;
  if (field === 'yardsPerSkein' && ctl.doc.pattern.units === 'metric' && v !== '' && v !== null && v !== undefined) {
    const metres = Number(v);
    v = Number.isFinite(metres) ? Math.round((metres / METERS_PER_YARD) * 100) / 100 : NaN;
  }
  const yarn = withYarnField(entry.yarn, field, v);
  if (JSON.stringify(yarn ?? null) === JSON.stringify(entry.yarn ?? null)) return false;
  return ctl.perform(updatePaletteEntry(key, { yarn }), ctl.t('palette.history.changed', { color: entry.name }));
}

/** The linked shade of a colour, when its yarn record points into the library. */
export function linkedShade(library: YarnLibrary, yarn: YarnInfo | undefined): { line: YarnLine; shade: YarnShade } | null {
  if (!yarn?.lineId) return null;
  const line = library.findLine(yarn.lineId);
  const shade = line?.shades.find((s) => normalizeShadeCode(s.code) === normalizeShadeCode(yarn.colorCode));
  return line && shade ? { line, shade } : null;
}

function shadeYarn(previous: YarnInfo | undefined, line: YarnLine, shade: YarnShade): YarnInfo {
  const yarn: Record<string, unknown> = { ...(previous ?? {}), brand: line.brand, line: line.line, colorName: shade.name, colorCode: shade.code, weight: line.weight, lineId: line.id };
  if (line.yards) yarn.yardsPerSkein = line.yards;
  else delete yarn.yardsPerSkein;
  if (line.grams) yarn.gramsPerSkein = line.grams;
  else delete yarn.gramsPerSkein;
  return yarn as YarnInfo;
}

/** The palette entry (other than `key`) already linked to this shade. */
function linkedTo(pattern: Pattern, line: YarnLine, shade: YarnShade, except: number): number | null {
  const code = normalizeShadeCode(shade.code);
  return pattern.palette.find((e) => e.key !== except && e.yarn?.lineId === line.id && normalizeShadeCode(e.yarn.colorCode) === code)?.key ?? null;
}

/** Sets a colour's yarn and colour from a shade; its name follows when it was automatic or the old yarn's. */
function linkEdits(ctl: EditorController, key: number, line: YarnLine, shade: YarnShade): void {
  const entry = paletteEntry(ctl.doc.pattern, key)!;
  const follows = entry.nameAuto === true || (!!entry.yarn?.colorName && entry.yarn.colorName === entry.name);
  ctl.doc.execute(updatePaletteEntry(key, {
    yarn: shadeYarn(entry.yarn, line, shade),
    ...(shade.rgb ? { rgb: { ...shade.rgb } } : {}),
    ...(follows ? { name: shade.name.slice(0, 60) } : {}),
  }));
}

/** Links a colour to a shade, or merges it into the colour already linked to that shade. */
export function linkToShade(ctl: EditorController, key: number, line: YarnLine, shade: YarnShade): boolean {
  const entry = paletteEntry(ctl.doc.pattern, key);
  if (!entry) return false;
  const other = linkedTo(ctl.doc.pattern, line, shade, key);
  if (other !== null) return mergeInto(ctl, key, other);
  return ctl.run(ctl.t('yarn.history.matched', { color: entry.name, shade: shade.name }), 'linkYarn', () => linkEdits(ctl, key, line, shade));
}

export function makeOwnColor(ctl: EditorController, key: number): boolean {
  const entry = paletteEntry(ctl.doc.pattern, key);
  if (!entry?.yarn?.lineId) return false;
  const yarn = { ...entry.yarn };
  delete yarn.lineId;
  return ctl.perform(updatePaletteEntry(key, { yarn }), ctl.t('yarn.history.ownColor', { color: entry.name }));
}

/** The strip's yarn summary: "{count} from {line}" per linked line, then "{count} your own". */
export function yarnSummary(ctl: EditorController, palette: readonly PaletteEntry[], library: YarnLibrary): string {
  const perLine = new Map<string, number>();
  let own = 0;
  for (const e of palette) {
    const link = linkedShade(library, e.yarn);
    if (link) perLine.set(link.line.fullName, (perLine.get(link.line.fullName) ?? 0) + 1);
    else own++;
  }
  return [
    ...[...perLine].map(([line, count]) => ctl.t('palette.yarnFrom', { count, line })),
    ...(own ? [ctl.t('palette.yarnOwn', { count: own })] : []),
  ].join(' · ');
}

/** The line offered by default: the one most colours use (first found on a tie), else the first matchable by full name. */
export function defaultLine(pattern: Pattern, library: YarnLibrary): YarnLine | null {
  const counts = new Map<string, number>();
  for (const e of orderedPalette(pattern)) {
    const id = e.yarn?.lineId;
    if (id && library.findLine(id)?.matchable.length) counts.set(id, (counts.get(id) ?? 0) + 1);
  }
  let best: string | null = null;
  for (const [id, n] of counts) if (best === null || n > counts.get(best)!) best = id;
  if (best) return library.findLine(best)!;
  return [...library.lines].filter((l) => l.matchable.length).sort((a, b) => a.fullName.localeCompare(b.fullName))[0] ?? null;
}

/** Matches every colour to its nearest shade of one line; colours landing on one shade become one. `say` hears the toast's text too. */
export function matchAllToLine(ctl: EditorController, lineId: string, say?: (text: string) => void): boolean {
  const library = libraryOf(ctl);
  const line = library.findLine(lineId);
  const pattern = ctl.doc.pattern;
  if (!line || line.matchable.length === 0) return false;
  const palette = orderedPalette(pattern);
  // Every colour against the line in one pass; a group grows in place (copied a member at a time, a group of
  // thousands of colours meeting at one shade was rebuilt thousands of times).
  const groups = new Map<YarnShade, number[]>();
  const nearest = nearestShadesInLine(palette.map((e) => e.rgb), line);
  palette.forEach((e, at) => {
    const shade = nearest[at];
    if (!shade) return;
    const group = groups.get(shade);
    if (group) group.push(e.key);
    else groups.set(shade, [e.key]);
  });
  const background = hasBackgroundColor(pattern) ? backgroundKeyOf(pattern) : null;
  const orderOf = new Map(palette.map((e) => [e.key, e.order]));
  const plan = [...groups].map(([shade, keys]) => {
    const kept = [...keys].sort((a, b) => (b === background ? 1 : 0) - (a === background ? 1 : 0)
      || ctl.colorCount(b) - ctl.colorCount(a) || orderOf.get(a)! - orderOf.get(b)! || a - b)[0]!;
    return { shade, kept, others: keys.filter((k) => k !== kept) };
  });
  const byKey = new Map(palette.map((e) => [e.key, e]));
  const unchanged = plan.every(({ shade, kept, others }) => {
    const e = byKey.get(kept)!;
    return others.length === 0 && e.yarn?.lineId === line.id && normalizeShadeCode(e.yarn.colorCode) === normalizeShadeCode(shade.code)
      && !!shade.rgb && e.rgb.r === shade.rgb.r && e.rgb.g === shade.rgb.g && e.rgb.b === shade.rgb.b;
  });
  if (unchanged) {
    const text = ctl.t('yarn.toast.alreadyClosest', { line: line.fullName });
    ctl.toast(text);
    say?.(text);
    return false;
  }
  const was = ctl.store.get();
  const follow = new Map<number, number>();
  const merged = plan.reduce((n, p) => n + p.others.length, 0);
  const done = ctl.run(ctl.t('yarn.history.matchedAll', { line: line.fullName }), 'matchAllToLine', () => {
    const leaving: number[] = [];
    for (const { shade, kept, others } of plan) {
      linkEdits(ctl, kept, line, shade);
      for (const k of others) {
        mergeSquares(ctl, k, kept);
        follow.set(k, kept);
        leaving.push(k);
      }
    }
    if (leaving.length && !hasObjectStitches(ctl.doc.pattern)) leavePalette(ctl, leaving, true);
  });
  if (!done) return false;
  const moved = (k: number | null) => (k !== null && follow.has(k) ? follow.get(k)! : k);
  ctl.store.set({ currentKey: moved(was.currentKey) ?? 0, colorOpenKey: moved(was.colorOpenKey) });
  const matched = plan.length;
  const text = ctl.t('yarn.toast.matchedAll', { count: matched, line: line.fullName }) + (merged ? ` ${ctl.t('yarn.toast.merged', { count: merged })}` : '');
  ctl.undoToast(text);
  say?.(text);
  return true;
}

// ---------------------------------------------------------------------------
// My yarn

/** Without a host store (a chart shown on its own) the editor keeps a list for this session only. */
const sessionStashes = new WeakMap<object, StashStore>();

/** The user's own yarn. */
export function stashOf(ctl: EditorController): StashStore {
  const given = ctl.props.stash;
  if (given instanceof StashStore) return given;
  let store = sessionStashes.get(ctl);
  if (!store) {
    store = new StashStore(null);
    sessionStashes.set(ctl, store);
  }
  return store;
}

export function stashSettingsOf(ctl: EditorController): StashSettings {
  return readStashSettings(ctl.props.stashSettings);
}

/** Thread and beads may be added by hand unless the remote configuration switches them off. */
export function threadBeadsAllowed(ctl: EditorController): boolean {
  const s = ctl.props.stashSettings as { threadBeads?: unknown } | undefined;
  return s?.threadBeads !== false;
}

/** The owned entry of a colour of the open chart. */
export function ownedEntryOf(ctl: EditorController, entries: readonly StashEntry[], key: number): StashEntry | undefined {
  const entry = paletteEntry(ctl.doc.pattern, key);
  return entry ? stashEntryFor(entries, entry, libraryOf(ctl), defaultItemKind(ctl.doc.pattern.craft)) : undefined;
}

/** New entries for the chart's colours (those it uses) that My yarn does not hold yet. */
export function chartEntriesToAdd(ctl: EditorController, only?: number): StashEntry[] {
  const pattern = ctl.doc.pattern;
  const used = usedKeys(pattern);
  const palette = only === undefined ? pattern.palette : pattern.palette.filter((e) => e.key === only);
  const wanted = only === undefined ? (k: number) => used.has(k) : () => true;
  return entriesFromChart(stashOf(ctl).entries(), palette, wanted, libraryOf(ctl), defaultItemKind(pattern.craft));
}
