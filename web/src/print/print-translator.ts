/** Formats a print text by key in one writing language and locale. */
export interface PrintTranslator {
  readonly locale: string;
  text(key: string, args?: Readonly<Record<string, unknown>>): string;
}
