/**
 * The file name of each buyer's copy: the title, name and order cleaned for
 * every file system the copies may travel to, joined, cut to a safe length,
 * and numbered so that no copy replaces another or a file already there.
 */
import { cutToBytes, safeNamePart } from '../../documents/file-names';

export const NAME_MAX_CHARS = 140;
export const NAME_MAX_BYTES = 210;

/** The copy's name without a number: "{title} – {name} – {order}.pdf", empty parts left out. */
export function buyerFileBase(title: string, name: string, order: string): string {
  const parts = [safeNamePart(title) || 'Pattern', safeNamePart(name), safeNamePart(order)].filter((p) => p !== '');
  const joined = [...parts.join(' \u2013 ')].slice(0, NAME_MAX_CHARS).join('');
  return cutToBytes(joined, NAME_MAX_BYTES).replace(/[. ]+$/, '');
}

/** Every name a base could take: itself and its numbered forms up to `most`. */
export function candidateNames(base: string, most: number): string[] {
  const names = [`${base}.pdf`];
  for (let k = 2; k <= most; k++) names.push(`${base} (${k}).pdf`);
  return names;
}

/**
 * The names of a batch in order, each free of the folder's names and of the
 * batch's earlier names (compared without regard to case): the base, then
 * "(2)", "(3)" and on.
 */
export function uniqueFileNames(bases: readonly string[], taken: Iterable<string>): string[] {
  const used = new Set([...taken].map((n) => n.toLowerCase()));
  return bases.map((base) => {
    let name = `${base}.pdf`;
    for (let k = 2; used.has(name.toLowerCase()); k++) name = `${base} (${k}).pdf`;
    used.add(name.toLowerCase());
    return name;
  });
}
