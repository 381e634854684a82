/** The stored shape of a print translation table. */
export interface PrintTable {
  _meta: { language: string; status: 'preview' };
  strings: Readonly<Record<string, string>>;
  /** Overrides by region id, for the regions other than the language's first. */
  regions?: Readonly<Record<string, Readonly<Record<string, string>>>>;
}
