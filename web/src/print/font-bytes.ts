/**
 * Checked big-endian reads over a font file or one of its tables: a read
 * past the end is a `FontError`, never a silent zero or a read beyond.
 */

/** A font file that is not a TrueType font, or one that is damaged. */
export class FontError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'FontError';
  }
}

export class FontBytes {
  private readonly data: DataView;

  constructor(readonly bytes: Uint8Array, private readonly what = 'Font data') {
    this.data = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }

  get length(): number { return this.bytes.length; }

  private check(at: number, size: number): void {
    if (!(at >= 0 && at + size <= this.bytes.length)) throw new FontError(`${this.what} runs past its end.`);
  }

  u8(at: number): number { this.check(at, 1); return this.data.getUint8(at); }
  i8(at: number): number { this.check(at, 1); return this.data.getInt8(at); }
  u16(at: number): number { this.check(at, 2); return this.data.getUint16(at); }
  i16(at: number): number { this.check(at, 2); return this.data.getInt16(at); }
  u32(at: number): number { this.check(at, 4); return this.data.getUint32(at); }
  i32(at: number): number { this.check(at, 4); return this.data.getInt32(at); }
  f2dot14(at: number): number { return this.i16(at) / 16384; }
  tag(at: number): string { this.check(at, 4); return String.fromCharCode(...this.bytes.subarray(at, at + 4)); }

  /** The bytes from this offset on, read with the same checks. */
  from(at: number): FontBytes {
    this.check(at, 0);
    return new FontBytes(this.bytes.subarray(at), this.what);
  }

  /** One table, which must hold at least `minimum` bytes. */
  view(table: { offset: number; length: number }, minimum: number, tag: string): FontBytes {
    if (table.length < minimum) throw new FontError(`Font ${tag} table is too short.`);
    return new FontBytes(this.bytes.subarray(table.offset, table.offset + table.length), `Font ${tag} table`);
  }
}
