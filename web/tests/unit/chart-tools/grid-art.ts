/** Charts drawn as text: one character per square, '.' for an empty square. */
export function gridFrom(art: string, keys: Record<string, number>): { cells: Uint16Array; cols: number; rows: number } {
  const lines = art.trim().split('\n').map((l) => l.trim());
  const cols = lines[0]!.length;
  const rows = lines.length;
  const cells = new Uint16Array(cols * rows);
  lines.forEach((line, r) => [...line].forEach((ch, c) => { cells[r * cols + c] = ch === '.' ? 0 : keys[ch]!; }));
  return { cells, cols, rows };
}

export function artOf(cells: ArrayLike<number>, cols: number, chars: Record<number, string>): string {
  let out = '';
  for (let i = 0; i < cells.length; i++) {
    out += cells[i] ? chars[cells[i]!] ?? '?' : '.';
    if ((i + 1) % cols === 0 && i + 1 < cells.length) out += '\n';
  }
  return out;
}
