// Menu labels mark their mnemonic with "&" before a letter; "&&" is a literal "&".

export interface PlainLabel {
  text: string;
  /** Position of the marked letter in `text`, or -1. */
  index: number;
  /** The marked letter in lower case, or null. */
  letter: string | null;
}

export function stripMnemonic(label: string): PlainLabel {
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
    } else if (next !== undefined && index < 0) {
      index = text.length;
      letter = next.toLowerCase();
    }
  }
  return { text, index, letter };
}
