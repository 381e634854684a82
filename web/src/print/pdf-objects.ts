/**
 * The numbered objects of one PDF file and how a stream object is spelled,
 * compressed when a compressor is given and the data is worth it.
 */

export type PdfBody = string | Uint8Array;
/** Compresses to the zlib format; may be asynchronous (the web view's own compressor is). */
export type Deflate = (data: Uint8Array) => Uint8Array | Promise<Uint8Array>;

/** Streams of this many bytes or fewer stay uncompressed. */
export const COMPRESS_ABOVE = 64;

const ASCII_ONLY = /^[\x00-\x7f]*$/;
const ASCII = new TextEncoder();

export function latin1(text: string): Uint8Array {
  // Page content is plain ASCII (glyphs travel as hexadecimal), which the platform's encoder writes byte for byte, much faster.
  if (ASCII_ONLY.test(text)) return ASCII.encode(text);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xff;
  return bytes;
}

export class PdfObjectTable {
  private readonly bodies: (PdfBody | null)[] = [];

  alloc(): number {
    this.bodies.push(null);
    return this.bodies.length;
  }

  set(objectNumber: number, body: PdfBody): void {
    this.bodies[objectNumber - 1] = body;
  }

  get count(): number { return this.bodies.length; }

  /** Every body as bytes, in object order; a slot never filled is "null". */
  bodyBytes(): Uint8Array[] {
    return this.bodies.map((body) => (body === null ? latin1('null') : typeof body === 'string' ? latin1(body) : body));
  }
}

/** A stream object's body: its dictionary entries (may be empty), then the data. */
export async function streamBody(entries: string, data: Uint8Array, deflate: Deflate | null): Promise<Uint8Array> {
  let payload = data;
  let filter = '';
  if (deflate && data.length > COMPRESS_ABOVE) {
    payload = await deflate(data);
    filter = ' /Filter /FlateDecode';
  }
  const head = latin1(`<<${entries ? ` ${entries}` : ''}${filter} /Length ${payload.length} >>\nstream\n`);
  const tail = latin1('\nendstream');
  const body = new Uint8Array(head.length + payload.length + tail.length);
  body.set(head, 0);
  body.set(payload, head.length);
  body.set(tail, head.length + payload.length);
  return body;
}

/** The web view's built-in zlib compressor, when it has one. */
export function builtInDeflate(): Deflate | null {
  if (typeof CompressionStream === 'undefined') return null;
  return async (data) => {
    const stream = new Blob([data as BlobPart]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  };
}
