// The yarn lines a photo's colours may be matched to: every matchable shade
// of the chosen lines, each naming its line.
import { catalogOfYarnLine, type ColourCatalog } from '../photo';
import type { YarnLine } from '../yarn/library';

/** The run's catalogue of the chosen lines; null when none has a shade to match. */
export function yarnCatalog(lines: readonly YarnLine[]): ColourCatalog | null {
  const usable = lines.map(catalogOfYarnLine).filter((c) => c.colors.length > 0);
  if (usable.length === 0) return null;
  if (usable.length === 1) return usable[0]!;
  return {
    id: usable.map((c) => c.id).join('+'),
    brand: usable[0]!.brand,
    kind: 'yarn',
    colors: usable.flatMap((c) => c.colors.map((colour) => ({ ...colour, source: { catalogId: c.id, brand: c.brand, ...(c.line !== undefined ? { line: c.line } : {}) } }))),
  };
}
