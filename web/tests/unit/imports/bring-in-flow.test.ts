import { describe, expect, it, vi } from 'vitest';
import { ChartDocument, createPattern, importChartCommand, isCoreError } from '../../../src/core';
import { ChartImportFlow, reportLines, type ChartImportDeps } from '../../../src/documents/chart-import';
import type { ChartRequest } from '../../../src/documents/opening';
import { createLookup, shellStrings } from '../../../src/strings';
import { pcStitchFixed } from './writers/charts';

const t = createLookup(shellStrings);
const file = pcStitchFixed({ cols: 2, rows: 1, threads: [{ code: '321', name: 'Red', rgb: [200, 20, 30] }], cells: [[2, 1, 1]] });

function setup(overrides: Partial<ChartImportDeps['files']> = {}) {
  const created: { request: ChartRequest; replace: string | undefined }[] = [];
  const events: [string, Record<string, unknown> | undefined][] = [];
  const refusals: string[] = [];
  const reports: unknown[] = [];
  const log = { info: (e: string, f?: Record<string, unknown>) => events.push([e, f]), warn: (e: string, f?: Record<string, unknown>) => events.push([e, f]), error: (e: string, f?: Record<string, unknown>) => events.push([e, f]) };
  const read = vi.fn(async () => file);
  const deps: ChartImportDeps = {
    files: { pickFile: async () => ({ path: '/charts/Roses.pat', name: 'Roses.pat' }), stat: async () => ({ size: file.length, mtimeMs: 0 }), read, ...overrides },
    documents: {
      createChart: async (request, replace) => {
        created.push({ request, replace });
        const doc = new ChartDocument(request.pattern);
        request.initialCommand?.(doc);
        return 'tab-2';
      },
      getSnapshot: () => ({ tabs: [{ kind: 'start', id: 'start-1' }], activeId: 'start-1' }) as never,
    },
    t,
    log,
    units: () => 'metric',
    showRefusal: (_p, text) => refusals.push(text),
    showReport: (r) => reports.push(r),
    showError: vi.fn(),
  };
  return { flow: new ChartImportFlow(deps), deps, created, events, refusals, reports, read };
}

describe('the bring-in flow', () => {
  it('makes a new chart in place of the start tab, logs and reports', async () => {
    const s = setup();
    expect(await s.flow.run()).toBe('tab-2');
    expect(s.created[0]!.replace).toBe('start-1');
    expect(s.created[0]!.request.baseName).toBe('Roses');
    expect(s.created[0]!.request.notesSourcePath).toBe('/charts/Roses.pat');
    expect(s.events.find(([e]) => e === 'chart.import.done')![1]).toEqual({ cols: 2, rows: 1, colors: 1, outline: 0, cautions: '' });
    const { lines } = reportLines(s.reports[0] as never, t);
    expect(lines[0]).toContain('Roses.pat came in as a new chart.');
    expect(lines[1]).toBe('2 × 1 stitches, drawn for 14-count fabric.');
    expect(lines[2]).toBe('1 thread color, with the brand and number the file gave. Colors on screen are approximate.');
  });

  it('ignores a second request while one runs', async () => {
    let release: () => void = () => undefined;
    const s = setup({ read: () => new Promise((resolve) => (release = () => resolve(file))) });
    const first = s.flow.run({ path: '/a.pat', name: 'a.pat' });
    await Promise.resolve();
    expect(await s.flow.run({ path: '/b.pat', name: 'b.pat' })).toBeNull();
    await new Promise((r) => setTimeout(r, 0));
    release();
    expect(await first).toBe('tab-2');
    expect(s.created.length).toBe(1);
  });

  it('refuses a file over 32 MB before reading it, and a read failure', async () => {
    const s = setup({ stat: async () => ({ size: 33_554_433, mtimeMs: 0 }) });
    expect(await s.flow.run()).toBeNull();
    expect(s.read).not.toHaveBeenCalled();
    expect(s.refusals[0]).toBe("That file is too big to open. The limit is 32 MB, and a real chart is usually well under one.");
    expect(s.events.find(([e]) => e === 'chart.import.refused')![1]).toEqual({ problem: 'tooBig' });
    const r = setup({ read: async () => Promise.reject(new Error('gone')) });
    await r.flow.run();
    expect(r.refusals[0]).toBe("We couldn't read that file from your disk.");
  });

  it('shows the reader reason for a damaged file, and the general toast for anything unexpected', async () => {
    const s = setup({ read: async () => pcStitchFixed({ cols: 10, rows: 10, threads: [{ code: '1', name: 'A', rgb: [0, 0, 0] }], cells: [[99, 1, 1]] }) });
    await s.flow.run();
    expect(s.refusals[0]).toBe(
      "We couldn't verify the chart's stitches and colors: The stitch grid cannot be verified: its length, end marker, stitch types, or colour references are invalid.",
    );
    const u = setup({ pickFile: async () => Promise.reject(new Error('boom')) });
    expect(await u.flow.run()).toBeNull();
    expect(u.deps.showError).toHaveBeenCalled();
    expect(u.events.find(([e]) => e === 'chart.import.failed')![1]).toEqual({ message: 'boom' });
  });
});

describe('the chart-import edit', () => {
  const empty = () => new ChartDocument(createPattern({ craft: 'crossStitch', cols: 2, rows: 2, palette: [] }));
  const red = { key: 1, name: 'Red', abbrev: 'A', rgb: { r: 1, g: 2, b: 3 }, symbolId: '', order: 0 };

  it.each([
    ['cells that do not match cols × rows', { cols: 2, rows: 2, cells: new Uint16Array(3), palette: [red], records: {} }, 'importChartCommand: cells length does not match the grid.'],
    ['a cell key not in the palette', { cols: 2, rows: 1, cells: Uint16Array.of(1, 4), palette: [red], records: {} }, 'importChartCommand: cell key 4 is not in the palette.'],
  ])('refuses %s and leaves the chart as it was', (_name, payload, message) => {
    const doc = empty();
    let caught: unknown = null;
    try {
      doc.execute(importChartCommand(payload, 'Brought in a chart file'));
    } catch (err) {
      caught = err;
    }
    expect(isCoreError(caught)).toBe(true);
    expect((caught as Error).message).toBe(message);
    expect([doc.pattern.grid.cols, doc.pattern.grid.rows, doc.pattern.cells.length]).toEqual([2, 2, 4]);
  });

  it('replaces size, squares, palette and fabric, keeps the aspect, and undoes whole', () => {
    const doc = empty();
    const before = { ...doc.pattern.grid };
    doc.execute(importChartCommand({ cols: 3, rows: 1, cells: Uint16Array.of(1, 0, 1), palette: [red], records: {} }, 'Brought in a chart file'));
    expect([doc.pattern.grid.cols, doc.pattern.grid.rows, doc.pattern.grid.cellAspect]).toEqual([3, 1, before.cellAspect]);
    expect(doc.pattern.fabric).toBeUndefined();
    doc.undo();
    expect(doc.pattern.grid).toEqual(before);
    expect(doc.pattern.fabric).toBeDefined();
  });
});
