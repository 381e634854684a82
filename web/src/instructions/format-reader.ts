// Reads a stored written-instructions format: never fails, reports problems.

export type InstructionPreset = 'quillora' | 'braced' | 'letters' | 'full-yarn' | 'custom';

export interface InstructionFormat {
  preset: InstructionPreset;
  colorLabel: 'name' | 'letter' | 'code' | 'nameCode' | 'full';
  runStyle: 'countFirst' | 'countAfterX' | 'braced' | 'countFirstCompact';
  rowPrefix: string;
  showSide: boolean;
  showDirection: boolean;
  directionStyle: 'words' | 'arrows';
  showTotal: boolean;
  totalStyle: 'withUnit' | 'number';
  endMarker: string;
  runSeparator: string;
  blankLineBetweenRows: boolean;
  header: 'none' | 'default' | 'detailed' | 'custom';
  headerText: string;
  showTitle: boolean;
  showColorKey: boolean;
  keyShowsYarn: boolean;
  yarnKey: 'none' | 'key';
  phaseLabels: boolean;
  cornerNotes: boolean;
  showNotes: boolean;
}

/** The wording defaults a format falls back to (English values by default). */
export interface FormatWording {
  rowPrefixDefault: string;
  runSeparatorDefault: string;
  rowPrefixBraced: string;
  endMarkerBraced: string;
}

export const EN_FORMAT_WORDING: FormatWording = {
  rowPrefixDefault: '{R} {n}{q}: ',
  runSeparatorDefault: ', ',
  rowPrefixBraced: '{R} {n} :',
  endMarkerBraced: ',END',
};

export const INSTRUCTION_PRESETS: readonly InstructionPreset[] = ['quillora', 'braced', 'letters', 'full-yarn', 'custom'];

const CHOICES = {
  preset: INSTRUCTION_PRESETS,
  colorLabel: ['name', 'letter', 'code', 'nameCode', 'full'],
  runStyle: ['countFirst', 'countAfterX', 'braced', 'countFirstCompact'],
  directionStyle: ['words', 'arrows'],
  totalStyle: ['withUnit', 'number'],
  header: ['none', 'default', 'detailed', 'custom'],
  yarnKey: ['none', 'key'],
} as const;

const BOOLEANS = [
  'showSide', 'showDirection', 'showTotal', 'blankLineBetweenRows', 'showTitle', 'showColorKey',
  'keyShowsYarn', 'phaseLabels', 'cornerNotes', 'showNotes',
] as const;

const SHORT_TEXTS = ['rowPrefix', 'endMarker', 'runSeparator'] as const;
const SHORT_TEXT_LIMIT = 40;
const HEADER_TEXT_LIMIT = 4000;

export function defaultInstructionFormat(wording: FormatWording = EN_FORMAT_WORDING): InstructionFormat {
  return {
    preset: 'quillora', colorLabel: 'name', runStyle: 'countFirst', rowPrefix: wording.rowPrefixDefault,
    showSide: true, showDirection: true, directionStyle: 'words', showTotal: true, totalStyle: 'withUnit',
    endMarker: '', runSeparator: wording.runSeparatorDefault, blankLineBetweenRows: false, header: 'detailed',
    headerText: '', showTitle: true, showColorKey: true, keyShowsYarn: false, yarnKey: 'none',
    phaseLabels: true, cornerNotes: true, showNotes: true,
  };
}

export function presetFormat(preset: InstructionPreset, wording: FormatWording = EN_FORMAT_WORDING): InstructionFormat {
  const f = defaultInstructionFormat(wording);
  switch (preset) {
    case 'quillora':
      return f;
    case 'custom':
      return { ...f, preset: 'custom' };
    case 'braced':
      return {
        ...f, preset, runStyle: 'braced', rowPrefix: wording.rowPrefixBraced, showSide: false,
        showDirection: false, showTotal: false, endMarker: wording.endMarkerBraced, header: 'default',
        showTitle: false, showColorKey: false, phaseLabels: false,
      };
    case 'letters':
      return {
        ...f, preset, colorLabel: 'letter', runStyle: 'countFirstCompact', showSide: false,
        showDirection: false, showTotal: false, header: 'default', showColorKey: false, yarnKey: 'key',
        phaseLabels: false,
      };
    case 'full-yarn':
      return { ...f, preset, colorLabel: 'nameCode', showColorKey: false, yarnKey: 'key' };
  }
}

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f\u2028\u2029]/g;
// eslint-disable-next-line no-control-regex
const CONTROL_BUT_TAB_LF = /[\u0000-\u0008\u000b-\u001f\u007f\u2028\u2029]/g;

export function readInstructionFormat(
  value: unknown,
  wording: FormatWording = EN_FORMAT_WORDING,
  base: InstructionFormat = defaultInstructionFormat(wording),
): { format: InstructionFormat; problems: string[] } {
  const problems: string[] = [];
  if (value === undefined || value === null) return { format: base, problems };
  if (!isRecord(value)) return { format: base, problems: ['format is not an object'] };
  let format: InstructionFormat;
  if (value.preset === undefined) format = { ...base };
  else if (typeof value.preset === 'string' && (INSTRUCTION_PRESETS as readonly string[]).includes(value.preset))
    format = presetFormat(value.preset as InstructionPreset, wording);
  else {
    problems.push(`unknown preset ${JSON.stringify(value.preset)}`);
    format = { ...base, preset: 'custom' };
  }
  const out = format as unknown as Record<string, unknown>;
  for (const field of BOOLEANS) {
    if (value[field] === undefined) continue;
    if (typeof value[field] === 'boolean') out[field] = value[field];
    else problems.push(`${field} must be a boolean`);
  }
  for (const [field, values] of Object.entries(CHOICES)) {
    if (field === 'preset' || value[field] === undefined) continue;
    if ((values as readonly unknown[]).includes(value[field])) out[field] = value[field];
    else problems.push(`${field} must be one of ${values.join(', ')}`);
  }
  for (const field of SHORT_TEXTS) {
    if (value[field] === undefined) continue;
    const raw = value[field];
    if (typeof raw !== 'string') {
      problems.push(`${field} must be a string`);
      continue;
    }
    const text = raw.replace(CONTROL, '');
    if (text.length > SHORT_TEXT_LIMIT) problems.push(`${field} is longer than ${SHORT_TEXT_LIMIT} characters`);
    else if (field === 'rowPrefix' && !text.includes('{n}')) problems.push('rowPrefix must contain {n}');
    else out[field] = text;
  }
  if (value.headerText !== undefined) {
    if (typeof value.headerText !== 'string') problems.push('headerText must be a string');
    else {
      let text = value.headerText.replace(/\r\n?/g, '\n').replace(CONTROL_BUT_TAB_LF, '');
      if (text.length > HEADER_TEXT_LIMIT) {
        text = text.slice(0, HEADER_TEXT_LIMIT);
        problems.push(`headerText is longer than ${HEADER_TEXT_LIMIT} characters and was truncated`);
      }
      out.headerText = text;
    }
  }
  return { format, problems };
}
