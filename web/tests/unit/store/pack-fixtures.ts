// Graphic packs for the tests: a valid pack to start from, changed per case.
export function cellsOf(bytes: number[]): string {
  return Buffer.from(bytes).toString('base64');
}

export function drawing(cols: number, rows: number, colours = 1) {
  return {
    palette: Array.from({ length: colours }, (_, i) => ({ hex: `#${(0x102030 + i).toString(16).toUpperCase()}`, name: `Colour ${i + 1}` })),
    cells: cellsOf(Array.from({ length: cols * rows }, (_, i) => i % colours)),
  };
}

export function sizeOf(cols: number, rows: number) {
  return { cols, rows, full: drawing(cols, rows, 2), simple: drawing(cols, rows, 1) };
}

export function validPack(packId = 'spring-pack'): Record<string, any> {
  return {
    format: 'quillora.graphic-pack',
    version: 1,
    packId,
    name: 'Spring pack',
    graphics: [
      { id: 'tulip', name: 'Tulip', kind: 'art', sizes: [sizeOf(2, 2), sizeOf(10, 6)] },
      {
        id: 'badge',
        name: 'Badge',
        kind: 'logo',
        sizes: [sizeOf(10, 10)],
        logo: { slots: [{ id: 'words', label: 'Your words', sizeIndex: 0, x: 1, y: 2, w: 8, h: 5, maxChars: 12, align: 'center' }] },
      },
    ],
  };
}

export function packBytes(pack: unknown): Uint8Array {
  return new TextEncoder().encode(JSON.stringify(pack));
}
