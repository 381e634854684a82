// Replacing a whole chart by another version as one undoable step: the twelve
// top-level fields are swapped with the document's, and swapped back on undo.
import { ChartDocument, PATTERN_FIELD_ORDER, highestKey, type ChangeNotice, type ChangeRecord, type Edit, type EditState, type Pattern } from '../core';

type Fields = Partial<Record<(typeof PATTERN_FIELD_ORDER)[number], unknown>>;

function takeFields(pattern: Pattern): Fields {
  const out: Fields = {};
  for (const field of PATTERN_FIELD_ORDER) {
    if (Object.prototype.hasOwnProperty.call(pattern, field)) out[field] = (pattern as unknown as Record<string, unknown>)[field];
  }
  return out;
}

function putFields(pattern: Pattern, fields: Fields): void {
  const target = pattern as unknown as Record<string, unknown>;
  for (const field of PATTERN_FIELD_ORDER) {
    if (Object.prototype.hasOwnProperty.call(fields, field)) target[field] = fields[field];
    else delete target[field];
  }
}

class ContentSwap implements ChangeRecord {
  readonly kind = 'replaceContent';
  readonly structural = true;
  constructor(
    private other: Fields,
    private otherSelection: EditState['selection'],
  ) {}

  private swap(state: EditState): void {
    const mine = takeFields(state.pattern);
    const selection = state.selection;
    putFields(state.pattern, this.other);
    state.selection = this.otherSelection;
    this.other = mine;
    this.otherSelection = selection;
  }
  revert(state: EditState): void {
    this.swap(state);
  }
  reapply(state: EditState): void {
    this.swap(state);
  }
  describe(notices: ChangeNotice[]): void {
    for (const kind of ['grid', 'palette', 'meta', 'settings', 'selection'] as const) notices.push({ kind });
  }
}

/** An edit that puts `incoming` (deep-copied) in place of the chart's content. */
export function replaceContent(type: 'recover' | 'revert' | 'loadOther', label: string, incoming: Pattern): Edit {
  return {
    type,
    label,
    apply(state, context) {
      const copy = structuredClone(incoming);
      // Reading the copy as a document puts its grid-bound records into the
      // live form every open chart keeps.
      new ChartDocument(copy);
      const record = new ContentSwap(takeFields(copy), null);
      record.reapply(state);
      context.notePaletteKey(highestKey(state.pattern));
      return record;
    },
  };
}
