import { describe, expect, it } from 'vitest';
import { readChartArchive } from '../../../src/format';
import { TIMELAPSE_JOURNAL, decodeJournal } from '../../../src/timelapse';
import { chartOf, harness, paint, put } from './harness';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the time-lapse journal of an open chart', () => {
  it('is saved inside the chart, read back on reopening, left out of copies and problem reports', async () => {
    const h = harness();
    put(h, '/charts/rose.quillora');
    const id = (await h.manager.openPath('/charts/rose.quillora'))!;
    paint(h, id, 1, 2);
    await settle();
    expect(await h.manager.saveNow(id)).toBe(true);
    const saved = readChartArchive(h.services.control.disk.get('/charts/rose.quillora')!.bytes).extraEntries.get(TIMELAPSE_JOURNAL);
    const journal = decodeJournal(saved);
    expect(journal).toMatchObject({ version: 2, start: { cols: 4, rows: 3 }, steps: [{ kind: 'cells', changes: [[2, 1]] }] });

    await h.manager.closeTab(id);
    const again = (await h.manager.openPath('/charts/rose.quillora'))!;
    paint(h, again, 1, 3);
    await settle();
    expect(await h.manager.saveNow(again)).toBe(true);
    const reopened = decodeJournal(readChartArchive(h.services.control.disk.get('/charts/rose.quillora')!.bytes).extraEntries.get(TIMELAPSE_JOURNAL));
    expect(reopened.steps.map((s) => (s as { changes?: unknown }).changes)).toEqual([[[2, 1]], [[3, 1]]]);

    const copy = (await h.manager.duplicate(again))!;
    expect(chartOf(h, copy).doc).toBeTruthy();
    const copyBytes = await h.manager.chartBytes(copy, true);
    expect(readChartArchive(copyBytes!).extraEntries.has(TIMELAPSE_JOURNAL)).toBe(false);
    const report = await h.manager.chartBytesForReport(again);
    expect(readChartArchive(report!.bytes).extraEntries.has(TIMELAPSE_JOURNAL)).toBe(false);
  });

  it('records nothing for charts opened while the user has recording off', async () => {
    const h = harness();
    h.manager.connect({ timelapseRecording: () => false });
    put(h, '/charts/rose.quillora');
    const id = (await h.manager.openPath('/charts/rose.quillora'))!;
    paint(h, id, 1, 2);
    await settle();
    expect(await h.manager.saveNow(id)).toBe(true);
    expect(readChartArchive(h.services.control.disk.get('/charts/rose.quillora')!.bytes).extraEntries.has(TIMELAPSE_JOURNAL)).toBe(false);
  });
});
