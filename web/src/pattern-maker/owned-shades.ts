// The picker's "Yarn I have": library shades the maker owns, with their counts.
import { shadeMatchesQuery, type StashCount, type StashEntry, type YarnLibrary, type YarnLine, type YarnShade } from '../yarn';

export interface OwnedShade {
  line: YarnLine;
  shade: YarnShade;
  count: StashCount;
}

/** Owned library shades that the library still knows, in the stash's order; a query keeps those whose name or number holds it. */
export function ownedShades(entries: readonly StashEntry[], library: YarnLibrary, query = ''): OwnedShade[] {
  const out: OwnedShade[] = [];
  for (const e of entries) {
    if (e.kind !== 'library') continue;
    const line = library.findLine(e.lineId);
    const shade = line && library.findShade(e.lineId, e.code);
    if (!line || !shade) continue;
    if (query.trim() !== '' && !shadeMatchesQuery(shade, query)) continue;
    out.push({ line, shade, count: e.count });
  }
  return out;
}
