/**
 * The instruction languages compiled into the program and the registry that
 * hands out their wordings. A translated table is checked against English and
 * compiled the first time it is asked for, once per language and region.
 */
import { DE_TABLE } from './tables/de';
import { ES_TABLE } from './tables/es';
import { FR_TABLE } from './tables/fr';
import { IT_TABLE } from './tables/it';
import { NL_TABLE } from './tables/nl';
import { PT_TABLE } from './tables/pt';
import { EN_TABLE } from './en-table';
import type { LanguageTable } from './language-table';
import { compileInstructionLanguage, EN_WORDING, type Wording } from './wording';

export const instructionLanguages = ['en', 'es', 'de', 'fr', 'nl', 'pt', 'it'] as const;
export type InstructionLanguage = (typeof instructionLanguages)[number];

const TABLES: Readonly<Record<InstructionLanguage, LanguageTable>> = {
  en: EN_TABLE,
  es: ES_TABLE,
  de: DE_TABLE,
  fr: FR_TABLE,
  nl: NL_TABLE,
  pt: PT_TABLE,
  it: IT_TABLE,
};

export function isInstructionLanguage(id: unknown): id is InstructionLanguage {
  return typeof id === 'string' && (instructionLanguages as readonly string[]).includes(id);
}

/** Every compiled-in table, for the checks that run at build time. */
export function instructionLanguageTable(id: InstructionLanguage): LanguageTable {
  return TABLES[id];
}

export interface InstructionRegionInfo {
  id: string;
  label: string;
  locale: string;
}

export interface InstructionLanguageInfo {
  id: InstructionLanguage;
  nativeName: string;
  englishName: string;
  locale: string;
  status: 'source' | 'preview';
  /** Empty, or the default region first. */
  regions: InstructionRegionInfo[];
}

export function instructionLanguageInfo(id: InstructionLanguage): InstructionLanguageInfo {
  const { _meta: meta, regions } = TABLES[id];
  const list: InstructionRegionInfo[] = [];
  if (meta.defaultRegion) {
    list.push({ id: meta.defaultRegion, label: meta.defaultRegionLabel || meta.defaultRegion, locale: meta.locale });
    for (const [rid, r] of Object.entries(regions ?? {})) {
      if (rid !== meta.defaultRegion) list.push({ id: rid, label: r.label || rid, locale: r.locale ?? meta.locale });
    }
  }
  return { id, nativeName: meta.nativeName, englishName: meta.englishName, locale: meta.locale, status: meta.status, regions: list };
}

/** A region of the table other than its default, or null. */
function otherRegion(table: LanguageTable, region: unknown): string | null {
  if (typeof region !== 'string' || !table.regions || !Object.hasOwn(table.regions, region)) return null;
  return region === table._meta.defaultRegion ? null : region;
}

export function instructionLocale(id: unknown, region?: unknown): string {
  if (!isInstructionLanguage(id)) return EN_TABLE._meta.locale;
  const table = TABLES[id];
  const r = otherRegion(table, region);
  return (r && table.regions![r]!.locale) || table._meta.locale;
}

/**
 * Compiled wordings by language and region. A cache of immutable values
 * compiled from compiled-in data: filling it changes no behaviour.
 */
const compiled = new Map<string, Wording>();

export function wordingFor(id: unknown, region?: unknown): Wording {
  if (!isInstructionLanguage(id) || id === 'en') return EN_WORDING;
  const table = TABLES[id];
  const r = otherRegion(table, region);
  const cacheKey = `${id}\u0000${r ?? ''}`;
  let w = compiled.get(cacheKey);
  if (!w) {
    w = compileInstructionLanguage(table, { source: EN_TABLE, region: r });
    compiled.set(cacheKey, w);
  }
  return w;
}

export const INSTRUCTIONS_EXTENSION = 'quillora.instructions';

export interface InstructionLanguageChoice {
  lang: InstructionLanguage;
  region: string | null;
}

/**
 * The chart's stored language choice. A record that is not one, or whose
 * fields are not text, reads as absent; an unknown id or region as none.
 */
export function readInstructionLanguage(stored: unknown): InstructionLanguageChoice | null {
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return null;
  const lang = Object.hasOwn(stored, 'lang') ? (stored as Record<string, unknown>).lang : undefined;
  if (!isInstructionLanguage(lang)) return null;
  const region = Object.hasOwn(stored, 'region') ? (stored as Record<string, unknown>).region : undefined;
  return { lang, region: otherRegion(TABLES[lang], region) };
}

/** The language a chart without a stored choice is written in: the user's own when there is a table for it. */
export function defaultInstructionLanguage(userLocale: string | undefined): InstructionLanguage {
  const base = (userLocale ?? '').toLowerCase().split(/[-_]/)[0];
  return isInstructionLanguage(base) ? base : 'en';
}
