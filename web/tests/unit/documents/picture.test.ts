import { describe, expect, it } from 'vitest';
import { createPattern } from '../../../src/core';
import { saveChartPicture, type ChartTab, type PictureDeps, type ToastRequest } from '../../../src/documents';
import { createLookup, shellStrings } from '../../../src/strings';
import { SoftCanvas, type Call } from '../render/soft-canvas';

/** A software canvas the encoder can read: its "PNG" is the raw pixels. */
class BlobCanvas extends SoftCanvas {
  async convertToBlob() {
    return new Blob([this.data.slice()]);
  }
}

function tabOf(cols: number, rows: number): ChartTab {
  const pattern = createPattern({
    craft: 'graphghan', cols, rows,
    palette: [{ key: 1, name: 'Red', abbrev: 'A', rgb: { r: 200, g: 0, b: 0 }, symbolId: '', order: 0 }],
  });
  return { id: 't1', name: 'Rose', path: '/charts/rose.quillora', doc: { pattern } } as unknown as ChartTab;
}

function setUp(extra: Partial<PictureDeps> = {}) {
  const calls: Call[] = [];
  const canvases: BlobCanvas[] = [];
  const order: string[] = [];
  const written = new Map<string, Uint8Array>();
  const logged: [string, string][] = [];
  const toasts: ToastRequest[] = [];
  const deps: PictureDeps = {
    files: {
      pickExportLocation: async (o) => (order.push(`pick ${o.kind} ${o.title} ${o.suggestedName} ${o.defaultFolder}`), '/out/rose.png'),
      writeExport: async (path, bytes) => void written.set(path, bytes),
    },
    t: createLookup(shellStrings),
    log: { info: (e) => logged.push(['info', e]), warn: (e) => logged.push(['warn', e]), error: (e) => logged.push(['error', e]) },
    toast: (t) => toasts.push(t),
    canvasFactory: (w, h) => {
      order.push('draw');
      const c = new BlobCanvas(w, h, calls);
      canvases.push(c);
      return c;
    },
    ...extra,
  };
  return { deps, calls, canvases, order, written, logged, toasts };
}

const logo = () => {
  const picture = new SoftCanvas(10, 5);
  picture.data.fill(255);
  for (let i = 0; i < picture.data.length; i += 4) picture.data[i + 1] = picture.data[i + 2] = 0;
  return { width: 10, height: 5, picture: picture as unknown as CanvasImageSource };
};

describe('saving a chart as a picture', () => {
  it('draws and encodes before the dialog, then writes the picked path and says so', async () => {
    const s = setUp();
    expect(await saveChartPicture(tabOf(10, 10), s.deps)).toBe('/out/rose.png');
    expect(s.order).toEqual(['draw', 'pick png Save as picture (PNG)… Rose.png /charts']);
    const canvas = s.canvases[0];
    expect(s.written.get('/out/rose.png')).toEqual(new Uint8Array(canvas.data));
    expect(s.toasts[0]).toMatchObject({ message: 'Saved rose.png', kind: 'success' });
    expect(s.logged).toEqual([['info', 'chart.picture.saved']]);
  });

  it('stamps the brand logo at its position', async () => {
    const s = setUp({
      brandMark: async () => ({ settings: { use: 'logo', position: 'topLeft', opacity: 100, size: 20 }, businessName: 'Wren', logo: logo() }),
    });
    await saveChartPicture(tabOf(10, 10), s.deps);
    const canvas = s.canvases[0];
    const draw = s.calls.find((c) => c.op === 'drawImage')!;
    const m = Math.max(6, Math.round(0.025 * Math.min(canvas.width, canvas.height)));
    [m, m, 0.2 * canvas.width, 0.1 * canvas.width].forEach((v, i) => expect(draw.args[i]).toBeCloseTo(v, 6));
    expect(canvas.pixel(m + 2, m + 2)).toEqual([255, 0, 0, 255]);
    expect(canvas.pixel(canvas.width - m - 2, canvas.height - m - 2)).not.toEqual([255, 0, 0, 255]);
  });

  it('skips the mark and logs when the logo cannot be read, and still saves', async () => {
    const s = setUp({ brandMark: () => Promise.reject(new Error('the brand logo could not be read')) });
    expect(await saveChartPicture(tabOf(10, 10), s.deps)).toBe('/out/rose.png');
    expect(s.calls.some((c) => c.op === 'drawImage')).toBe(false);
    expect(s.logged).toEqual([['warn', 'chart.picture.watermark.skipped'], ['info', 'chart.picture.saved']]);
  });

  it('draws the finished look on white when the redesign is off', async () => {
    const s = setUp({ pictureLook: () => ({ edge: { kind: 'hoop' }, drape: true, stitch: 'sc', turned: null, redesign: false }) });
    await saveChartPicture(tabOf(4, 4), s.deps);
    const canvas = s.canvases[0];
    expect(canvas.pixel(0, 0)).toEqual([255, 255, 255, 255]);
    expect(s.calls.some((c) => c.op === 'putImageData')).toBe(true);
    expect(s.toasts[0].message).toBe('Saved the finished-look picture rose.png');
  });

  it('shows the extension notice and writes nothing when the name ends otherwise', async () => {
    const s = setUp();
    const { ExportExtensionError } = await import('../../../src/services/errors');
    s.deps.files.pickExportLocation = async () => { throw new ExportExtensionError('png'); };
    expect(await saveChartPicture(tabOf(3, 3), s.deps)).toBeNull();
    expect(s.toasts[0].message).toBe('That file name ends in a different extension. Save it as a .png file.');
    expect(s.written.size).toBe(0);
  });
});
