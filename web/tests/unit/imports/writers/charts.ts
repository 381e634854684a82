// Writers of PCStitch and Ursa chart files for tests, byte for byte in the
// layouts their readers expect.
import { Bytes } from './bytes';

export interface FixedThread {
  code: string;
  name: string;
  rgb: [number, number, number];
  second?: { code: string; name: string; rgb: [number, number, number] };
}

const field = (b: Bytes, text: string, size: number) => {
  const start = b.length;
  b.ascii(text.slice(0, size)).padTo(start + size);
};

export interface FixedOptions {
  version?: string;
  cols: number;
  rows: number;
  countX?: number;
  countY?: number;
  notes?: string;
  threads: FixedThread[];
  /** [count, palette number, type] records, without the end marker. */
  cells: [number, number, number][];
  outline?: [number, number, number, number, number, number, number][];
  padding?: number;
  end?: boolean;
}

export function pcStitchFixed(o: FixedOptions): Uint8Array {
  const b = new Bytes().ascii(`PCStitch ${o.version ?? '7'} Pattern File`).padTo(264);
  b.u16le(o.cols).u16le(o.rows).u16le(o.countX ?? 14).u16le(o.countY ?? o.countX ?? 14).u8(250, 240, 230).padTo(282);
  b.u16le(3).ascii('DMC');
  const notes = o.notes ?? '';
  b.u16le(notes.length).ascii(notes);
  b.zeros(o.padding ?? 8).ascii('PCStitch Floss Palette!!!}').zeros(3).u16le(o.threads.length);
  for (const t of o.threads) {
    const r = new Bytes();
    const second = t.second ?? t;
    field(r, 'DMC', 3);
    field(r, 'DMC Cotton', 30);
    field(r, t.code, 10);
    field(r, t.name, 30);
    r.padTo(77).u8(...t.rgb).padTo(199);
    field(r, second.name, 30);
    r.u8(...second.rgb).padTo(233);
    field(r, second.code, 10);
    r.padTo(250);
    b.bytes(r.done());
  }
  for (const [n, index, type] of o.cells) b.u16le(n).u8(index, type);
  if (o.end !== false) b.u16le(0).u8(0, 0);
  if (o.outline) {
    b.zeros(4).u32le(o.outline.length);
    for (const rec of o.outline) for (const v of rec) b.u16le(v);
  }
  return b.zeros(4).done();
}

export interface PrefixedThread {
  code: string;
  name: string;
  rgb: [number, number, number];
}

export interface PrefixedRun {
  length: number;
  colour: number;
  kind?: number;
  /** The position it states, when not where it lies. */
  at?: [number, number];
  parts?: [number, number][];
}

export interface PrefixedOptions {
  cols: number;
  rows: number;
  /** The size stated in the header and beside the cells, when not cols × rows. */
  labelled?: [number, number];
  countX?: number;
  countY?: number;
  notes?: string;
  designer?: string;
  title?: string;
  threads: PrefixedThread[];
  statedCount?: number;
  /** Runs in column order; a colour of -1 is a skip record. */
  runs: PrefixedRun[];
  outline?: [number, number, number, number, number, number, number][];
  brokenCredits?: boolean;
}

const text = (b: Bytes, t: string) => b.u32le(t.length).ascii(t);

export function pcStitchPrefixed(o: PrefixedOptions): Uint8Array {
  const [labelCols, labelRows] = o.labelled ?? [o.cols, o.rows];
  const b = new Bytes().ascii('PCStitch B Pattern File').zeros(8);
  text(b, 'Pattern Maker Deluxe');
  b.zeros(16).u8(0xbf, 0xad, 0x01, 0x00).zeros(4).u32le(labelRows).u32le(labelCols).u32le(o.countX ?? 14).u32le(o.countY ?? o.countX ?? 14);
  if (o.brokenCredits) b.zeros(4).u32le(5_000_000);
  else {
    b.zeros(4);
    text(b, o.notes ?? '');
    b.zeros(4);
    for (const t of ['www.example.org', '(c) Someone', o.designer ?? '', o.title ?? '', 'source']) text(b, t);
  }
  b.ascii('PREVIEW').zeros(30);
  b.ascii('PCStitch Floss Palette');
  const section = b.length;
  b.u8(0xbf, 0xad, 0x01, 0x00).padTo(section + 52).u32le(o.statedCount ?? o.threads.length).padTo(section + 60);
  for (const t of o.threads) {
    text(b, t.code);
    text(b, t.name);
    b.u8(0, ...t.rgb).zeros(2);
    text(b, 'DMC');
    text(b, t.code);
    text(b, 'DMC Cotton');
    text(b, '');
    text(b, t.name);
    b.zeros(6).u8(0, ...t.rgb).zeros(40);
    text(b, '');
    b.zeros(494);
  }
  b.zeros(22);
  b.u32le(labelCols).u32le(labelRows).u32le(o.countX ?? 14).u32le(o.countY ?? o.countX ?? 14).u32le(0).u32le(0xffffffff);
  let at = 0;
  for (const r of o.runs) {
    if (r.colour < 0) b.u32le(r.length).u32le(0xffffffff);
    else {
      const [col, row] = r.at ?? [Math.floor(at / o.rows), at % o.rows];
      b.u32le(r.length).u32le(0).u16le(col).u16le(row).zeros(2).u32le(r.colour).u32le(r.kind ?? 1);
      for (const [colour, kind] of r.parts ?? []) b.u16le(col).u16le(row).zeros(2).u32le(colour).u32le(kind);
    }
    at += r.length;
  }
  const outline = o.outline ?? [];
  b.u32le(outline.length);
  for (const [x0, y0, s0, x1, y1, s1, colour] of outline) b.u16le(x0).u16le(y0).u16le(s0).u16le(x1).u16le(y1).u16le(s1).u32le(colour).zeros(8);
  return b.done();
}

export interface UrsaOptions {
  cols: number;
  rows: number;
  colours: { code: string; name: string; rgb: [number, number, number]; second?: [number, number, number] }[];
  declared?: number;
  cells: number[][];
  title?: string;
  version?: number;
  rowNumbers?: number[];
  extraBeforeGrid?: number[];
  trailing?: number[];
}

export function ursa(o: UrsaOptions): Uint8Array {
  const b = new Bytes().zeros(4).ascii('An Ursa Software File,').padTo(26).u16le(o.version ?? 1).padTo(541);
  field(b, o.title ?? 'Ursa chart', 100);
  b.padTo(695).u16le(o.cols).u16le(o.rows).padTo(715).u8(o.declared ?? o.colours.length, 0, 10, 20, 30).padTo(1057);
  for (const c of o.colours) {
    const r = new Bytes().u8(0xff, ...c.rgb).zeros(3).u8(...(c.second ?? c.rgb)).padTo(15);
    field(r, c.code, 20);
    field(r, c.name, 30);
    b.bytes(r.padTo(341).done());
  }
  b.u8(0xff).u8(...(o.extraBeforeGrid ?? []));
  o.cells.forEach((row, r) => {
    b.u16le(o.rowNumbers?.[r] ?? r).u8(1, 0, ...row, 0);
  });
  return b.u8(...(o.trailing ?? [])).done();
}
