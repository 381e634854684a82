import { describe, expect, it } from 'vitest';
import { packedCellsKeeperOf, setCells } from '../../../src/core';
import { readChartArchive } from '../../../src/format';
import { encodeJournal, TIMELAPSE_JOURNAL } from '../../../src/timelapse';
import { FileServiceError } from '../../../src/services/errors';
import { FOLDER, blank, chartBytes, chartOf, harness, paint, pattern, put, type Harness } from './harness';
import { watchCopyTask } from './copy-task';

const cellsOnDisk = (h: Harness, path: string) => Array.from(readChartArchive(h.services.control.disk.get(path)!.bytes).pattern.cells);

async function opened(h: Harness, path = '/charts/rose.quillora', bytes?: Uint8Array) {
  put(h, path, bytes);
  return (await h.manager.openPath(path))!;
}

/** Another program writes the file. */
function touchOutside(h: Harness, path: string, cells: number[]) {
  const p = pattern();
  p.cells.set(cells);
  h.services.control.disk.set(path, { bytes: chartBytes(p), mtime: 5_000_000_000_000 + h.services.control.disk.size });
}

describe('saving', () => {
  it('saves to the file and marks the chart saved', async () => {
    const h = harness();
    const id = await opened(h);
    paint(h, id, 1, 2);
    expect(await h.manager.saveNow(id)).toBe(true);
    expect(cellsOnDisk(h, '/charts/rose.quillora').slice(0, 4)).toEqual([0, 0, 1, 0]);
    const tab = chartOf(h, id);
    expect([tab.unsaved, tab.save.state, h.toasts.at(-1)!.message]).toEqual([false, 'saved', 'Saved']);
  });

  it('right after a big edit, leaves its time-lapse comparison and packing to tasks before its own, and writes the same file', async () => {
    const h = harness();
    const id = await opened(h, '/charts/big.quillora', chartBytes(pattern(1000, 600)));
    const doc = chartOf(h, id).doc!;
    const keeper = packedCellsKeeperOf(doc.pattern)!;
    const recorder = h.manager.timelapseRecorder(id)!;
    // Bands still due when the save's snapshot packs a list, and steps its flush of the recorder adds: both done before.
    const { inCopy: inSave, flushed } = watchCopyTask(keeper, recorder);
    doc.execute(setCells(Array.from({ length: 600_000 }, (_, i) => i), 1));
    expect(await h.manager.saveNow(id)).toBe(true);
    expect([inSave(), flushed]).toEqual([0, [0]]);
    const written = readChartArchive(h.services.control.disk.get('/charts/big.quillora')!.bytes);
    expect(Array.from(written.pattern.cells)).toEqual(Array.from(doc.pattern.cells));
    const current = recorder.current;
    expect(current.steps.map((s) => s.kind)).toEqual(['snapshot']);
    expect(written.extraEntries.get(TIMELAPSE_JOURNAL)).toEqual(encodeJournal({ ...current, steps: current.steps.map((s) => ({ ...s })) }));
    expect(chartOf(h, id).save.state).toBe('saved');
  });

  it('never writes an edit begun while it waited for the time-lapse comparison, and leaves the chart unsaved', async () => {
    const h = harness();
    const path = '/charts/big.quillora';
    const id = await opened(h, path, chartBytes(pattern(1000, 600)));
    const doc = chartOf(h, id).doc!;
    doc.execute(setCells(Array.from({ length: 600_000 }, (_, i) => i), 1));
    const saving = h.manager.saveNow(id);
    await new Promise((resolve) => setTimeout(resolve, 0));
    // A move starts while the comparison runs in its own tasks: the squares leave their place inside an open edit.
    doc.beginTransaction('Move', 'moveSelection');
    doc.execute(setCells(Array.from({ length: 100 }, (_, i) => 300 + i), 0));
    expect(await saving).toBe(false);
    doc.cancel();
    expect(cellsOnDisk(h, path)[300]).toBe(0);
    expect([doc.pattern.cells[300], doc.dirty, chartOf(h, id).unsaved]).toEqual([1, true, true]);
  });

  it('writes nothing over a file changed outside; Keep mine overwrites it', async () => {
    const h = harness();
    const id = await opened(h);
    paint(h, id, 1, 0);
    touchOutside(h, '/charts/rose.quillora', [1, 1, 1, 1]);
    const theirs = h.services.control.disk.get('/charts/rose.quillora')!.bytes;
    expect(await h.manager.saveNow(id)).toBe(false);
    expect(h.services.control.disk.get('/charts/rose.quillora')!.bytes).toBe(theirs);
    expect([chartOf(h, id).notice, chartOf(h, id).save.state]).toEqual([{ kind: 'conflict' }, 'conflict']);
    await h.manager.resolveConflict(id, 'keepMine');
    expect(cellsOnDisk(h, '/charts/rose.quillora').slice(0, 4)).toEqual([1, 0, 0, 0]);
    expect([chartOf(h, id).notice, chartOf(h, id).save.state]).toEqual([null, 'saved']);
  });

  it('loads the other version as one undo step', async () => {
    const h = harness();
    const id = await opened(h);
    paint(h, id, 1, 0);
    touchOutside(h, '/charts/rose.quillora', [1, 1, 1, 1]);
    await h.manager.saveNow(id);
    await h.manager.resolveConflict(id, 'loadOther');
    const doc = chartOf(h, id).doc!;
    expect(Array.from(doc.pattern.cells.slice(0, 4))).toEqual([1, 1, 1, 1]);
    expect(h.manager.hasUnsavedWork(id)).toBe(false);
    expect(doc.history.entries.at(-1)!.label).toBe('Load the other version');
    doc.undo();
    expect(Array.from(doc.pattern.cells.slice(0, 4))).toEqual([1, 0, 0, 0]);
  });

  it('a rename keeps the remembered file time: a change made outside before it still stops the save', async () => {
    const h = harness();
    const id = await opened(h);
    paint(h, id, 1, 0);
    expect(await h.manager.saveNow(id)).toBe(true);
    touchOutside(h, '/charts/rose.quillora', [1, 1, 1, 1]);
    const theirs = h.services.control.disk.get('/charts/rose.quillora')!.bytes;
    expect(await h.manager.rename(id, 'Rose two')).toBe(true);
    paint(h, id, 1, 3);
    expect(await h.manager.saveNow(id)).toBe(false);
    expect(h.services.control.disk.get('/charts/Rose two.quillora')!.bytes).toBe(theirs);
    expect([chartOf(h, id).notice, chartOf(h, id).save.state]).toEqual([{ kind: 'conflict' }, 'conflict']);

    // Without an outside change a renamed chart saves as before.
    const other = await opened(h, '/charts/tulip.quillora');
    expect(await h.manager.rename(other, 'Tulip two')).toBe(true);
    paint(h, other, 1, 1);
    expect(await h.manager.saveNow(other)).toBe(true);
    expect(cellsOnDisk(h, '/charts/Tulip two.quillora').slice(0, 2)).toEqual([0, 1]);
  });

  it('never reports a conflict when the file time is unknown, and reads a time it missed before the next save', async () => {
    const h = harness();
    const files = h.services.files;
    const realStat = files.stat.bind(files);
    let blind = true;
    files.stat = async (p) => {
      const s = await realStat(p);
      return s && blind ? { ...s, mtimeMs: null } : s;
    };
    const id = await opened(h);
    paint(h, id);
    touchOutside(h, '/charts/rose.quillora', [1, 1, 1, 1]);
    expect(await h.manager.saveNow(id)).toBe(true);
    // The time after that save could not be read; it is read at the next edit.
    blind = false;
    paint(h, id, 1, 3);
    await new Promise((r) => setTimeout(r, 0));
    touchOutside(h, '/charts/rose.quillora', [0, 1, 0, 1]);
    expect(await h.manager.saveNow(id)).toBe(false);
    expect(chartOf(h, id).save.state).toBe('conflict');
  });

  it('answers changed for edits made during the write: still unsaved, recovery due', async () => {
    const h = harness();
    const id = await opened(h);
    paint(h, id);
    const write = h.services.files.write;
    h.services.files.write = async (path, bytes) => {
      paint(h, id, 1, 5);
      await write(path, bytes);
    };
    h.recoveryWrites.length = 0;
    expect(await h.manager.saveChart(id, { force: true })).toBe(true);
    expect(h.manager.hasUnsavedWork(id)).toBe(true);
    expect(chartOf(h, id).unsaved).toBe(true);
    expect(await h.manager.flushAll()).toEqual([]);
    expect(h.recoveryWrites).toEqual([id]);
  });

  it('places a new chart in the charts folder under the next free name, never over a file', async () => {
    const h = harness();
    put(h, `${FOLDER}/Heart 2.quillora`);
    const id = await blank(h, 'Heart');
    paint(h, id);
    // Someone takes the name between the choice and the write.
    const writeNew = h.services.files.writeNew;
    let raced = false;
    h.services.files.writeNew = async (path, bytes) => {
      if (!raced) {
        raced = true;
        put(h, path);
      }
      return writeNew(path, bytes);
    };
    expect(await h.manager.saveChart(id, { force: true })).toBe(true);
    expect(chartOf(h, id).path).toBe(`${FOLDER}/Heart 3.quillora`);
    expect(cellsOnDisk(h, `${FOLDER}/Heart 1.quillora`)[0]).toBe(0);
    expect(cellsOnDisk(h, `${FOLDER}/Heart 3.quillora`)[0]).toBe(1);
  });

  it.each([
    ['the application scope', { kind: 'forbidden', message: 'path not in the allowed scope' }, { kind: 'saveFailed', error: 'noPermission', refusedBy: 'app' }],
    ['the system', { kind: 'noPermission', message: 'Permission denied (os error 13)' }, { kind: 'saveFailed', error: 'noPermission' }],
    ['a full disk', { kind: 'diskFull', message: 'No space left (os error 28)' }, { kind: 'saveFailed', error: 'diskFull' }],
  ])('a save refused by %s keeps the work and says so', async (_what, native, notice) => {
    const h = harness();
    const id = await opened(h);
    paint(h, id);
    h.services.files.write = async () => {
      throw new FileServiceError(native.kind === 'forbidden' ? 'noPermission' : native.kind, native.message, { cause: native });
    };
    expect(await h.manager.saveNow(id)).toBe(false);
    expect(chartOf(h, id).notice).toEqual(notice);
    expect([chartOf(h, id).save.state, h.manager.hasUnsavedWork(id), h.announced]).toEqual(['failed', true, ['Not saved']]);
    expect(h.recoveryWrites).toContain(id);
  });

  it('a folder that cannot be written gets its own notice, and choosing another moves the chart there', async () => {
    const h = harness();
    h.services.files.ensureFolder = async () => {
      throw new FileServiceError('noPermission', 'Permission denied (os error 13)');
    };
    const id = await blank(h, 'Heart');
    paint(h, id);
    expect(await h.manager.saveChart(id, { force: true })).toBe(false);
    expect(chartOf(h, id).notice).toEqual({ kind: 'folderBlocked', problem: 'noPermission', folder: FOLDER });
    put(h, '/elsewhere/Heart 1.quillora');
    h.services.control.dialogAnswers.push('/elsewhere');
    expect(await h.manager.chooseChartsFolder()).toBe('/elsewhere');
    await h.manager.flushAll();
    await new Promise((r) => setTimeout(r, 10));
    expect(chartOf(h, id).path).toBe('/elsewhere/Heart 2.quillora');
    expect(cellsOnDisk(h, '/elsewhere/Heart 2.quillora')[0]).toBe(1);
    expect(h.manager.chartsFolderProblem).toBeNull();
  });

  it('saves as: adds the extension, refuses a file open in another tab, and puts everything back on failure', async () => {
    const h = harness();
    const id = await opened(h);
    await opened(h, '/charts/lily.quillora');
    paint(h, id);
    h.services.control.dialogAnswers.push('/charts/lily', '/charts/tulip.QUILLORA');
    expect(await h.manager.saveAs(id)).toBe(false);
    expect(h.toasts.at(-1)!.message).toBe('“lily” is open in another tab. Close that tab first, or choose a different name.');
    expect(await h.manager.saveAs(id)).toBe(true);
    expect(chartOf(h, id).path).toBe('/charts/tulip.QUILLORA');
    expect(cellsOnDisk(h, '/charts/tulip.QUILLORA')[0]).toBe(1);

    paint(h, id, 1, 1);
    h.services.files.write = async () => {
      throw new FileServiceError('diskFull', 'No space left (os error 28)');
    };
    h.services.control.dialogAnswers.push('/charts/daisy.quillora');
    expect(await h.manager.saveAs(id)).toBe(false);
    const tab = chartOf(h, id);
    expect([tab.path, tab.name, tab.notice?.kind]).toEqual(['/charts/tulip.QUILLORA', 'tulip', 'saveFailed']);
    expect(await h.manager.isPathOpen('/charts/daisy.quillora')).toBe(false);
  });
});
