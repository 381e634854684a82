// A growing byte buffer for writing test files byte for byte.
export class Bytes {
  private parts: number[] = [];
  get length(): number {
    return this.parts.length;
  }
  u8(...v: number[]): this {
    for (const x of v) this.parts.push(x & 255);
    return this;
  }
  u16le(v: number): this {
    return this.u8(v, v >> 8);
  }
  u32le(v: number): this {
    return this.u8(v, v >> 8, v >> 16, v >>> 24);
  }
  u16be(v: number): this {
    return this.u8(v >> 8, v);
  }
  i32be(v: number): this {
    return this.u8(v >> 24, v >> 16, v >> 8, v);
  }
  ascii(text: string): this {
    for (const c of text) this.parts.push(c.charCodeAt(0) & 255);
    return this;
  }
  zeros(n: number): this {
    for (let i = 0; i < n; i++) this.parts.push(0);
    return this;
  }
  padTo(n: number): this {
    while (this.parts.length < n) this.parts.push(0);
    return this;
  }
  bytes(b: ArrayLike<number>): this {
    for (let i = 0; i < b.length; i++) this.parts.push(b[i]!);
    return this;
  }
  setU16le(at: number, v: number): this {
    this.parts[at] = v & 255;
    this.parts[at + 1] = (v >> 8) & 255;
    return this;
  }
  done(): Uint8Array {
    return Uint8Array.from(this.parts);
  }
}
