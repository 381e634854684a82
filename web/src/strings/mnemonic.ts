// Menu labels mark their mnemonic with "&" before a letter; "&&" is a literal "&",
// and so is an "&" before anything that is not a letter or digit.

export interface PlainLabel {
  text: string;
  /** Position of the marked letter in `text`, or -1. */
  index: number;
  /** The marked letter in lower case, or null. */
  letter: string | null;
}

const MNEMONIC_CHAR = /[\p{L}\p{N}]/u;

export function stripMnemonic(label: string): PlainLabel {
  // Most labels carry no "&"; menus and tooltips ask for every label at each build.
  if (!label.includes('&')) return { text: label, index: -1, letter: null };
  let text = '';
  let index = -1;
  let letter: string | null = null;
  for (let i = 0; i < label.length; i++) {
    const c = label[i];
    if (c !== '&') {
      text += c;
      continue;
    }
    const next = label[i + 1];
    if (next === '&') {
      text += '&';
      i++;
    } else if (next !== undefined && MNEMONIC_CHAR.test(next)) {
      // Only a letter or digit can be a mnemonic: "Save & Close" keeps its "&".
      if (index < 0) {
        index = text.length;
        letter = next.toLowerCase();
      }
    } else {
      text += '&';
    }
  }
  return { text, index, letter };
}
