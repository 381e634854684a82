/** The stored shape of an instruction language: messages and words as data. */
import type { StitchId } from '../core';
import type { Direction } from './plan';

export interface LanguageMeta {
  language: string;
  /** BCP 47. */
  locale: string;
  englishName: string;
  nativeName: string;
  status: 'source' | 'preview';
  notes: string;
  defaultRegion?: string;
  defaultRegionLabel?: string;
}

export interface LanguageTerms {
  abbr: Record<StitchId, string>;
  name: Record<StitchId, string>;
  skip: string;
  yarnOver: string;
  yarnOverAbbr: string;
  gauge: string;
}

export interface RawStrings {
  rowPrefixDefault: string;
  rowPrefixBraced: string;
  endMarkerBraced: string;
  runSeparatorDefault: string;
  summarySeparator: string;
  headingSuffix: string;
  qualifierSeparator: string;
  fieldSeparator: string;
  rowListSeparator: string;
  listConjunction: string;
  thenSeparator: string;
  arrow: Record<Direction, string>;
}

export interface LanguageRegion {
  label: string;
  locale?: string;
  terms?: { abbr?: Partial<Record<StitchId, string>>; name?: Partial<Record<StitchId, string>> } & Partial<Omit<LanguageTerms, 'abbr' | 'name'>>;
  raw?: Partial<RawStrings>;
  messages?: Record<string, string>;
  abbreviations?: Record<string, string>;
}

export interface LanguageTable {
  _meta: LanguageMeta;
  terms: LanguageTerms;
  raw: RawStrings;
  messages: Record<string, string>;
  abbreviations: Record<string, string>;
  regions?: Record<string, LanguageRegion>;
}
