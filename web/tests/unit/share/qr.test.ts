import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { encodeQr, penalty, qrPath, QR_QUIET_ZONE, type QrCode } from '../../../src/share/qr';

const folder = mkdtempSync(join(tmpdir(), 'qr-'));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

/** The code as a grey-map picture, quiet zone included, three pixels a module. */
function pgm(code: QrCode, scale = 3): Buffer {
  const side = (code.size + 2 * QR_QUIET_ZONE) * scale;
  const pixels = Buffer.alloc(side * side, 255);
  for (let y = 0; y < side; y++) {
    for (let x = 0; x < side; x++) {
      const mx = Math.floor(x / scale) - QR_QUIET_ZONE;
      const my = Math.floor(y / scale) - QR_QUIET_ZONE;
      if (mx >= 0 && my >= 0 && mx < code.size && my < code.size && code.modules[my * code.size + mx]) pixels[y * side + x] = 0;
    }
  }
  return Buffer.concat([Buffer.from(`P5\n${side} ${side}\n255\n`), pixels]);
}

function decode(code: QrCode): string {
  const file = join(folder, `code-${code.version}-${code.modules.length}-${Math.random().toString(36).slice(2)}.pgm`);
  writeFileSync(file, pgm(code));
  return execFileSync('zbarimg', ['--quiet', '--raw', '-Sbinary', file], { encoding: 'latin1', stdio: ['ignore', 'pipe', 'ignore'] }).replace(/\n$/, '');
}

const link = (length: number) => {
  const head = 'https://example.test/f/';
  let text = head;
  for (let i = 0; text.length < length; i++) text += 'abcdefghijklmnopqrstuvwxyz0123456789-_'[i % 38];
  return text.slice(0, length);
};

// The most bytes each version holds at level M.
const CAPACITY = [14, 26, 42, 62, 84, 106, 122, 152, 180, 213];

describe('QR code', () => {
  it.each(CAPACITY.map((cap, i) => [i + 1, cap]))('version %i holds %i bytes and the next byte moves up a version; zbarimg reads both', (version, cap) => {
    for (const [length, want] of [
      [cap, version],
      [cap + 1, version + 1],
    ]) {
      if (want > 10) continue;
      const text = link(length);
      const code = encodeQr(text);
      expect(code.version).toBe(want);
      expect(code.size).toBe(want * 4 + 17);
      expect(decode(code)).toBe(text);
    }
  });

  it('counts UTF-8 bytes, not characters', () => {
    expect(encodeQr('é'.repeat(7)).version).toBe(1);
    expect(encodeQr('é'.repeat(8)).version).toBe(2);
  });

  it('refuses a text longer than version 10 holds', () => {
    expect(() => encodeQr(link(214))).toThrow('qr: text too long for a version 1–10 code');
  });

  it('takes the mask with the lowest penalty', () => {
    const code = encodeQr(link(40));
    const chosen = penalty(code.modules, code.size);
    expect(chosen).toBeGreaterThan(0);
    // Every other mask of the same text scores no lower, and a lower-numbered one scores higher.
    for (let mask = 0; mask < 8; mask++) {
      if (mask === code.mask) continue;
      const other = encodeQr(link(40), mask);
      expect(decode(other)).toBe(link(40));
      const score = penalty(other.modules, other.size);
      expect(mask < code.mask ? score > chosen : score >= chosen).toBe(true);
    }
  });

  it('draws 1 × 1 squares inside a quiet zone of four', () => {
    const code = encodeQr('hi');
    const path = qrPath(code);
    expect(path.startsWith('M4 4h1v1h-1z')).toBe(true);
    expect(path.match(/M/g)?.length).toBe(code.modules.filter(Boolean).length);
  });
});
