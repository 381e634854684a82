/** The words of a comma-separated list in the strings (search words, synonyms), trimmed, blanks dropped. */
export function wordList(text: string): string[] {
  return text.split(',').map((w) => w.trim()).filter(Boolean);
}
