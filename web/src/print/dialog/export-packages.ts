/**
 * The export packages of the Print / Export dialog and how the dialog opens
 * on them: which sections a chart starts with, given what the maker chose
 * last time and whether written instructions can be made for it.
 */
import type { PrintSection, PrintSettings } from '../print-settings';

export type ExportPackage = 'graph' | 'pattern' | 'both';
export type PackageChoice = ExportPackage | 'custom';
export type Sections = Record<PrintSection, boolean>;

export const EXPORT_PACKAGES: readonly ExportPackage[] = ['graph', 'pattern', 'both'];

const PACKAGE_SECTIONS: Readonly<Record<ExportPackage, Sections>> = {
  graph: { cover: true, notes: true, materials: true, chart: true, instructions: false, terms: true },
  pattern: { cover: true, notes: true, materials: true, chart: false, instructions: true, terms: true },
  both: { cover: true, notes: true, materials: true, chart: true, instructions: true, terms: true },
};

export const packageSections = (name: ExportPackage): Sections => ({ ...PACKAGE_SECTIONS[name] });

/** The package these sections make, notes counting as on unless they are false. */
export function packageOf(sections: Partial<Sections>): PackageChoice {
  for (const name of EXPORT_PACKAGES) {
    const want = PACKAGE_SECTIONS[name];
    const same = (Object.keys(want) as PrintSection[]).every((key) => (key === 'notes' ? sections.notes !== false : sections[key] === want[key]));
    if (same) return name;
  }
  return 'custom';
}

export interface OpeningFacts {
  settings: PrintSettings;
  crossStitch: boolean;
  writtenAvailable: boolean;
  /** The sections chosen last time, for any chart. */
  remembered: Sections | null;
  /** The maker has chosen a package before. */
  essentialsChosen: boolean;
}

/** The settings the dialog opens with, and whether making essentials are on. */
export function openingSettings(facts: OpeningFacts): { settings: PrintSettings; essentials: boolean } {
  const { settings, remembered } = facts;
  let sections = settings.sections;
  // A record from the first print layout keeps its sections as they are.
  if (settings.fillChartPages !== undefined) {
    const rememberedPackage = remembered ? packageOf(remembered) : null;
    if (facts.crossStitch) sections = { ...sections, chart: true, instructions: false };
    else if (!facts.writtenAvailable && (!remembered || rememberedPackage !== 'custom')) sections = packageSections('graph');
    else if (!remembered || (rememberedPackage === 'pattern' && !facts.writtenAvailable)) sections = settings.sections;
    else sections = { ...remembered };
  }
  const rememberedPackage = remembered ? packageOf(remembered) : null;
  const essentials = settings.includeMakingEssentials === true
    || (settings.fillChartPages !== undefined && (facts.essentialsChosen || rememberedPackage === 'graph' || rememberedPackage === 'pattern'));
  return { settings: { ...settings, sections }, essentials };
}

/** Why a package cannot be chosen, as a string key, or null. */
export function packageRefusal(name: ExportPackage, writtenAvailable: boolean, reason: string | null): string | null {
  if (reason) return reason;
  if (name !== 'graph' && !writtenAvailable) return 'print.exportChoice.noWritten';
  return null;
}

/** Turns one section on or off; a cross-stitch chart keeps its chart. */
export function toggleSection(sections: Sections, section: PrintSection, on: boolean, crossStitch: boolean): Sections {
  if (section === 'chart' && crossStitch && !on) return sections;
  return { ...sections, [section]: on };
}

export const anySection = (sections: Sections) => Object.values(sections).some(Boolean);

/** The print settings differ in what they store. */
export function settingsDiffer(a: PrintSettings, b: PrintSettings): boolean {
  return canonical(a) !== canonical(b);
}

/** JSON with every record's keys sorted, so key order never counts as a change. */
function canonical(value: unknown): string {
  return JSON.stringify(value, (_, v: unknown) => (v && typeof v === 'object' && !Array.isArray(v)
    ? Object.fromEntries(Object.keys(v).sort().map((k) => [k, (v as Record<string, unknown>)[k]]))
    : v));
}
