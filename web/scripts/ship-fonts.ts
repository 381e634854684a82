// A build step that puts the shipped fonts into the bundle's "fonts" folder:
// each font's file(s) and licence under fonts/{dir}/, and the three published
// licence texts under fonts/licences/. Every file comes from a pinned npm
// package (subsets joined with fontTools where the package has no whole
// file); the build stops when a file no longer has the facts the catalogue
// was measured on, or when the facts read from the files (sizes, digests,
// names) differ from the ones recorded in the catalogue.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Plugin } from 'vite';
import opentype from 'opentype.js';
import { fontNameRecord, parseFontFile, useFontParser } from '../src/fonts/fontFile';
import { openOutlineFont, type OutlineFace } from '../src/fonts/outlineFont';
import { SHIPPED_FONT_CATALOGUE, type ShippedFileFacts, type ShippedFontRecord } from '../src/fonts/shippedFonts';
import { licenceTextUrl } from '../src/fonts/licenceTexts';

// The build reads the shipped fonts with the same parser the program loads on demand.
useFontParser(opentype);

/** Where a shipped file comes from: a whole TrueType file, or WOFF2 subsets to join. */
export type FileOrigin = { ttf: string } | { subsets: string[] };

export interface FontOrigin {
  /** The npm package, pinned in package.json. */
  package: string;
  regular: FileOrigin;
  bold?: FileOrigin;
  /** The package's licence file; none means the text is made from the font's copyright line. */
  licence: string | null;
}

const expo = (pkg: string, stem: string, bold = false): FontOrigin => ({
  package: `@expo-google-fonts/${pkg}`,
  regular: { ttf: `${stem}_400Regular.ttf` },
  ...(bold ? { bold: { ttf: `${stem}_700Bold.ttf` } } : {}),
  licence: 'LICENSE_FONT',
});
const fontsource = (pkg: string): FontOrigin => ({
  package: `@fontsource/${pkg}`,
  regular: { subsets: [`files/${pkg}-latin-400-normal.woff2`, `files/${pkg}-latin-ext-400-normal.woff2`] },
  licence: 'LICENSE',
});
// The fontTools of the build machine cannot join variable subsets, so the
// variable fonts ship their Latin subset, which holds every letter of the
// Western European alphabets.
const variable = (pkg: string, axes: string): FontOrigin => ({
  package: `@fontsource-variable/${pkg}`,
  regular: { subsets: [`files/${pkg}-latin-${axes}-normal.woff2`] },
  licence: 'LICENSE',
});

/** By the catalogue's `dir`; a font without an entry has no file to ship. */
export const FONT_ORIGINS: Readonly<Record<string, FontOrigin>> = {
  jersey10: expo('jersey-10', 'Jersey10'),
  jersey15: expo('jersey-15', 'Jersey15'),
  jacquard12: fontsource('jacquard-12'),
  jacquard24: fontsource('jacquard-24'),
  pixelifysans: variable('pixelify-sans', 'wght'),
  silkscreen: expo('silkscreen', 'Silkscreen', true),
  tiny5: expo('tiny5', 'Tiny5'),
  fredoka: variable('fredoka', 'standard'),
  archivoblack: expo('archivo-black', 'ArchivoBlack'),
  anton: expo('anton', 'Anton'),
  rubik: variable('rubik', 'wght'),
  bungee: expo('bungee', 'Bungee'),
  // This package carries no licence file.
  graduate: { ...expo('graduate', 'Graduate'), licence: null },
  alfaslabone: expo('alfa-slab-one', 'AlfaSlabOne'),
  youngserif: expo('young-serif', 'YoungSerif'),
  pacifico: expo('pacifico', 'Pacifico'),
  lobster: expo('lobster', 'Lobster'),
  satisfy: expo('satisfy', 'Satisfy'),
  luckiestguy: expo('luckiest-guy', 'LuckiestGuy'),
  chewy: expo('chewy', 'Chewy'),
};

/** The published licence texts: OFL from a font package, Apache from Debian, UFL from the Ubuntu font package. */
export const LICENCE_SOURCES = {
  'OFL-1.1': { package: '@expo-google-fonts/jersey-10', file: 'LICENSE_FONT' },
  'Apache-2.0': { path: '/usr/share/common-licenses/Apache-2.0' },
  'UFL-1.0': { package: '@fontsource/ubuntu', file: 'LICENSE' },
} as const;

export interface ShipContext {
  /** The web folder (node_modules lives here). */
  root: string;
  /** Joins WOFF2 subsets into one TrueType file; fontTools by default. */
  joinSubsets?: (inputs: string[]) => Uint8Array;
}

export interface ShippedFile {
  fileName: string;
  source: Uint8Array;
}

const packageDir = (ctx: ShipContext, pkg: string) => join(ctx.root, 'node_modules', pkg);

function packageVersion(ctx: ShipContext, pkg: string): string {
  const file = join(packageDir(ctx, pkg), 'package.json');
  if (!existsSync(file)) throw new Error(`the font package ${pkg} is not installed (run npm install in web/)`);
  return (JSON.parse(readFileSync(file, 'utf8')) as { version: string }).version;
}

/** Expo packages keep their files either at the top or in one folder per weight. */
function findFile(dir: string, name: string, depth = 2): string | null {
  if (!existsSync(dir)) return null;
  for (const entry of readdirSync(dir).sort()) {
    const path = join(dir, entry);
    if (entry === name && statSync(path).isFile()) return path;
  }
  if (depth === 0) return null;
  for (const entry of readdirSync(dir).sort()) {
    const path = join(dir, entry);
    if (entry !== 'node_modules' && statSync(path).isDirectory()) {
      const found = findFile(path, name, depth - 1);
      if (found) return found;
    }
  }
  return null;
}

function debianPython(): string {
  return existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
}

export function fontToolsJoin(root: string): (inputs: string[]) => Uint8Array {
  return (inputs) => {
    const work = mkdtempSync(join(tmpdir(), 'quillora-fonts-'));
    try {
      const out = join(work, 'joined.ttf');
      execFileSync(debianPython(), [join(root, 'scripts', 'merge-font-subsets.py'), out, ...inputs], { stdio: ['ignore', 'ignore', 'pipe'] });
      return new Uint8Array(readFileSync(out));
    } catch (failure) {
      const stderr = (failure as { stderr?: Buffer }).stderr?.toString().trim();
      throw new Error(`joining ${inputs.join(', ')} failed: ${stderr || (failure instanceof Error ? failure.message : String(failure))}`);
    } finally {
      rmSync(work, { recursive: true, force: true });
    }
  };
}

function readOrigin(ctx: ShipContext, pkg: string, origin: FileOrigin): Uint8Array {
  const dir = packageDir(ctx, pkg);
  if ('ttf' in origin) {
    const path = findFile(dir, origin.ttf);
    if (!path) throw new Error(`${pkg} has no ${origin.ttf}`);
    return new Uint8Array(readFileSync(path));
  }
  const inputs = origin.subsets.map((file) => join(dir, file));
  for (const input of inputs) if (!existsSync(input)) throw new Error(`${pkg} has no ${input.slice(dir.length + 1)}`);
  return (ctx.joinSubsets ?? fontToolsJoin(ctx.root))(inputs);
}

/** The OFL as published: the package's text from its standard opening, without the package's copyright lines. */
export function publishedOfl(text: string): string {
  const start = text.indexOf('This Font Software is licensed under the SIL Open Font License');
  if (start < 0) throw new Error('the OFL text does not have the licence\'s opening sentence');
  return text.slice(start);
}

export function readLicenceTexts(ctx: ShipContext): Record<keyof typeof LICENCE_SOURCES, string> {
  const read = (source: { package: string; file: string } | { path: string }) => {
    const path = 'path' in source ? source.path : join(packageDir(ctx, source.package), source.file);
    if (!existsSync(path)) throw new Error(`the licence text ${path} is missing`);
    return readFileSync(path, 'utf8');
  };
  return {
    'OFL-1.1': publishedOfl(read(LICENCE_SOURCES['OFL-1.1'])),
    'Apache-2.0': read(LICENCE_SOURCES['Apache-2.0']),
    'UFL-1.0': read(LICENCE_SOURCES['UFL-1.0']),
  };
}

export interface PreparedFont {
  record: ShippedFontRecord;
  files: Record<string, Uint8Array>;
  licence: string;
  facts: ShippedFileFacts;
}

const sha256 = (bytes: Uint8Array) => createHash('sha256').update(bytes).digest('hex');

/** The fields the catalogue leaves to the files: names from the regular file, sizes and digests of each. */
export function fileFactsOf(files: Record<string, Uint8Array>, regularName: string, source: string): ShippedFileFacts {
  const font = parseFontFile(files[regularName]);
  const bytes: Record<string, number> = {};
  const digests: Record<string, string> = {};
  for (const [name, data] of Object.entries(files)) {
    bytes[name] = data.byteLength;
    digests[name] = sha256(data);
  }
  return {
    copyright: fontNameRecord(font, 'copyright') ?? '',
    designer: fontNameRecord(font, 'designer') ?? '',
    version: fontNameRecord(font, 'version') ?? '',
    source,
    bytes,
    sha256: digests,
  };
}

/** Differences between what the catalogue says of a font and what its files show; empty when they agree. */
export function catalogueDifferences(record: ShippedFontRecord, face: OutlineFace, measureMinRows?: (face: OutlineFace) => number): string[] {
  const problems: string[] = [];
  const differ = (what: string, expected: unknown, found: unknown) => {
    if (JSON.stringify(expected) !== JSON.stringify(found)) problems.push(`${record.id}: ${what} is ${JSON.stringify(found)} in the file, ${JSON.stringify(expected)} in the catalogue`);
  };
  differ('units per em', record.unitsPerEm, face.unitsPerEm);
  differ('cap height', record.capHeightUnits, face.capHeight);
  differ('pixel grid', record.grid, face.grid);
  differ('real bold', record.realBold, face.hasRealBold);
  if (measureMinRows) differ('smallest legible size in rows', record.measuredMinRows, measureMinRows(face));
  // A pixel font reads from its own cell height; any other from its measured size.
  differ('readable rows', record.minReadableRows, face.grid ? face.grid.capCells : record.measuredMinRows);
  return problems;
}

export function prepareShippedFont(ctx: ShipContext, record: ShippedFontRecord, licences: Record<string, string>): PreparedFont | null {
  const origin = FONT_ORIGINS[record.dir];
  if (!record.files.regular) {
    if (origin) throw new Error(`${record.id} has a package but no file in the catalogue`);
    return null;
  }
  if (!origin) throw new Error(`${record.id}: no package ships ${record.files.regular}`);
  if (Boolean(origin.bold) !== Boolean(record.files.bold)) throw new Error(`${record.id}: the catalogue and the package disagree on a bold file`);
  const files: Record<string, Uint8Array> = { [record.files.regular]: readOrigin(ctx, origin.package, origin.regular) };
  if (origin.bold && record.files.bold) files[record.files.bold] = readOrigin(ctx, origin.package, origin.bold);
  const facts = fileFactsOf(files, record.files.regular, `${origin.package}@${packageVersion(ctx, origin.package)}`);
  let licence: string;
  if (origin.licence) {
    const path = join(packageDir(ctx, origin.package), origin.licence);
    if (!existsSync(path)) throw new Error(`${origin.package} has no ${origin.licence}`);
    licence = readFileSync(path, 'utf8');
  } else {
    if (record.licence !== 'OFL-1.1' || !facts.copyright) throw new Error(`${record.id}: no licence text and no copyright line to make one from`);
    licence = `${facts.copyright}\n\n${licences['OFL-1.1']}`;
  }
  return { record, files, licence, facts };
}

export interface ShipResult {
  files: ShippedFile[];
  facts: Record<string, ShippedFileFacts>;
  problems: string[];
}

/** Every shipped file with its place in the bundle, and what disagrees with the catalogue. */
export function shipFonts(ctx: ShipContext, options: { recorded: Readonly<Record<string, ShippedFileFacts>>; measureMinRows?: (face: OutlineFace) => number }): ShipResult {
  const licences = readLicenceTexts(ctx);
  const out: ShippedFile[] = Object.entries(licences).map(([id, text]) => ({
    fileName: licenceTextUrl(id as keyof typeof licences),
    source: new TextEncoder().encode(text),
  }));
  const facts: Record<string, ShippedFileFacts> = {};
  const problems: string[] = [];
  for (const record of SHIPPED_FONT_CATALOGUE) {
    const prepared = prepareShippedFont(ctx, record, licences);
    if (!prepared) continue;
    const face = openOutlineFont(prepared.files[record.files.regular!], {
      id: record.id,
      family: record.family,
      boldBytes: record.files.bold ? prepared.files[record.files.bold] : null,
    });
    problems.push(...catalogueDifferences(record, face, options.measureMinRows));
    facts[record.id] = prepared.facts;
    if (JSON.stringify(options.recorded[record.id]) !== JSON.stringify(prepared.facts)) {
      problems.push(`${record.id}: the file facts (names, sizes, SHA-256) differ from the recorded ones`);
    }
    for (const [name, bytes] of Object.entries(prepared.files)) out.push({ fileName: `fonts/${record.dir}/${name}`, source: bytes });
    out.push({ fileName: `fonts/${record.dir}/${record.licenceFile}`, source: new TextEncoder().encode(prepared.licence) });
  }
  for (const id of Object.keys(options.recorded)) if (!(id in facts)) problems.push(`${id}: recorded file facts for a font that ships no file`);
  return { files: out, facts, problems };
}

export interface ShippedFontsPluginOptions {
  root: string;
  /** The recorded file facts; rewritten instead of checked when QUILLORA_RECORD_FONT_FACTS=1. */
  factsFile: string;
  measureMinRows?: (face: OutlineFace) => number;
}

export function shippedFonts(options: ShippedFontsPluginOptions): Plugin {
  return {
    name: 'quillora-shipped-fonts',
    apply: 'build',
    buildStart() {
      const recording = process.env.QUILLORA_RECORD_FONT_FACTS === '1';
      const recorded = recording ? {} : (JSON.parse(readFileSync(options.factsFile, 'utf8')) as Record<string, ShippedFileFacts>);
      let result: ShipResult;
      try {
        result = shipFonts({ root: options.root }, { recorded, measureMinRows: options.measureMinRows });
      } catch (failure) {
        this.error(`Shipped fonts: ${failure instanceof Error ? failure.message : String(failure)}`);
      }
      if (recording) {
        writeFileSync(options.factsFile, `${JSON.stringify(result.facts, null, 2)}\n`);
        result.problems = result.problems.filter((p) => !p.includes('recorded'));
      }
      if (result.problems.length) {
        this.error(`Shipped fonts differ from the catalogue:\n${result.problems.join('\n')}\n(after a deliberate font update: npm run record:fonts, then measure again)`);
      }
      for (const file of result.files) this.emitFile({ type: 'asset', fileName: file.fileName, source: file.source });
    },
  };
}
