/** The print translation tables compiled into the program, by writing language. */
import { DE_PRINT } from './tables/de';
import { ES_PRINT } from './tables/es';
import { FR_PRINT } from './tables/fr';
import { IT_PRINT } from './tables/it';
import { NL_PRINT } from './tables/nl';
import { PT_PRINT } from './tables/pt';
import type { PrintTable } from './print-table';

export type { PrintTable } from './print-table';

export const PRINT_TABLES = {
  es: ES_PRINT,
  de: DE_PRINT,
  fr: FR_PRINT,
  nl: NL_PRINT,
  pt: PT_PRINT,
  it: IT_PRINT,
} as const satisfies Record<string, PrintTable>;
