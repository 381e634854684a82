import { describe, expect, it } from 'vitest';
import { ExportExtensionError, FileServiceError } from '../../../src/services/errors';
import { createFilesService } from '../../../src/services/files';
import { shellOps } from '../../../src/services/shellOps';
import { createNativeSim } from './nativeSim';

function setup(script = {}) {
  const sim = createNativeSim(script);
  return { sim, files: createFilesService(sim.transport, shellOps(sim.transport)) };
}

const bytes = (...b: number[]) => new Uint8Array(b);

describe('files service', () => {
  it('saves charts atomically with a percent-encoded path and answers false for an existing new file', async () => {
    const { sim, files } = setup();
    const path = '/home/u/Documents/Quillora/Rosé & co.quillora';
    sim.dirs.add('/home/u/Documents/Quillora');
    await files.write(path, bytes(1));
    expect(sim.callsTo('save_file_atomic')[0].headers).toEqual({ path: encodeURIComponent(path) });
    expect(await files.writeNew(path, bytes(2))).toBe(false);
    expect(await files.writeNew(`${path}2`, bytes(3))).toBe(true);
    expect(sim.callsTo('save_file_atomic')[2].headers).toEqual({ path: encodeURIComponent(`${path}2`), exclusive: '1' });
    expect([...(await files.read(path))]).toEqual([1]);
  });

  it('maps failures: refused renames become other with the native message; missing reads notFound', async () => {
    const { sim, files } = setup();
    sim.files.set('/d/a.quillora', { bytes: bytes(1), mtime: 1 });
    sim.files.set('/d/b.quillora', { bytes: bytes(2), mtime: 1 });
    const refused = await files.rename('/d/a.quillora', 'b.quillora').catch((e) => e);
    expect(refused).toBeInstanceOf(FileServiceError);
    expect(refused).toMatchObject({ kind: 'other', message: 'a chart with that name already exists' });
    expect(refused.cause).toMatchObject({ kind: 'exists' });
    expect(await files.rename('/d/a.quillora', 'c.quillora')).toBe('/d/c.quillora');
    await expect(files.read('/d/none')).rejects.toMatchObject({ kind: 'notFound' });
  });

  it('shapes the export options', async () => {
    const { sim, files } = setup({
      pick_export_folder: () => '/out',
      pick_export_path: (a: Record<string, any>) => {
        if (a.options.suggestedName.endsWith('.txt')) throw { kind: 'wrongExtension', message: 'wrong' };
        return '/out/a.pdf';
      },
      save_export_in_folder: () => null,
    });
    await files.pickExportFolder({ title: 't', maxWrites: 0.7 });
    await files.pickExportFolder({ title: 't', kind: 'sizes', maxWrites: 30.9, defaultFolder: '/x' });
    await files.pickExportFolder({ title: 't' });
    expect(sim.callsTo('pick_export_folder').map((c) => c.args.options)).toEqual([
      { title: 't', defaultFolder: null, kind: 'pictures', maxWrites: 1 },
      { title: 't', defaultFolder: '/x', kind: 'sizes', maxWrites: 30 },
      { title: 't', defaultFolder: null, kind: 'pictures', maxWrites: null },
    ]);
    const wrong = await files
      .pickExportLocation({ kind: 'pdf', title: 't', suggestedName: 'a.txt', filterName: 'PDF' })
      .catch((e) => e);
    expect(wrong).toBeInstanceOf(ExportExtensionError);
    expect(wrong).toMatchObject({ expected: 'pdf', message: 'The file name must end in .pdf' });
    await files.writeExportInFolder('/out', 'a b.png', bytes(1), { replace: false });
    await files.writeExportInFolder('/out', 'a b.png', bytes(1), { replace: true });
    expect(sim.callsTo('save_export_in_folder').map((c) => c.headers)).toEqual([
      { folder: '%2Fout', name: 'a%20b.png' },
      { folder: '%2Fout', name: 'a%20b.png', replace: '1' },
    ]);
  });

  it('falls back where the operations swallow failures', async () => {
    const failing = () => {
      throw { kind: 'invalid', message: 'no charts folder on this platform' };
    };
    const { sim, files } = setup({ charts_folder_info: failing, canonical_chart_path: () => '' });
    expect(await files.chartsFolder()).toBe('/home/u/Documents/Quillora');
    expect(await files.canonicalPath('/a.quillora')).toBe('/a.quillora');
    expect(await files.stat('/none')).toBeNull();
    expect(await files.listCharts('/none')).toEqual([]);
    await files.rememberAccess([]);
    await files.forgetAccess(['/a']);
    expect(sim.callsTo('remember_file_access')).toEqual([]);
    expect(sim.callsTo('forget_file_access')).toHaveLength(1);
    await files.releaseExportFolder();
  });

  it('sends probe true only for exactly true', async () => {
    const { sim, files } = setup();
    await files.chartsFolderInfo();
    await files.chartsFolderInfo({ probe: 1 });
    await files.chartsFolderInfo({ probe: true });
    expect(sim.callsTo('charts_folder_info').map((c) => c.args.probe)).toEqual([false, false, true]);
  });

  it('lists chart files by extension, ignoring case, and picks through dialogs', async () => {
    const { sim, files } = setup();
    for (const name of ['a.quillora', 'B.QUILLORA', 'c.quillora.bak', 'd.png']) {
      sim.files.set(`/home/u/Documents/Quillora/${name}`, { bytes: bytes(), mtime: 1 });
    }
    sim.dirs.add('/home/u/Documents/Quillora');
    sim.dirs.add('/home/u/Documents/Quillora/e.quillora');
    expect(await files.listCharts('/home/u/Documents/Quillora')).toEqual([
      '/home/u/Documents/Quillora/a.quillora',
      '/home/u/Documents/Quillora/B.QUILLORA',
    ]);
    sim.dialogAnswers.push('/x/y/Chart.quillora', null);
    expect(
      await files.pickChart({ title: 'Open', chartsFilterName: 'Charts', allFilesName: 'All', importExtensions: ['pat'] }),
    ).toEqual({ path: '/x/y/Chart.quillora', name: 'Chart.quillora' });
    expect(sim.callsTo('plugin:dialog|open')[0].args.options).toMatchObject({
      multiple: false,
      directory: false,
      filters: [
        { name: 'Charts', extensions: ['quillora', 'pat'] },
        { name: 'All', extensions: ['*'] },
      ],
    });
    expect(await files.pickImage({ title: 't', filterName: 'P', extensions: ['png'], allFilesName: 'A' })).toBeNull();
    sim.dialogAnswers.push('/x/out.pdf');
    expect(await files.pickSaveLocation({ title: 's', suggestedName: 'out.pdf', defaultFolder: '/x' })).toBe('/x/out.pdf');
    expect(sim.callsTo('plugin:dialog|save')[0].args.options).toMatchObject({ defaultPath: '/x/out.pdf' });
  });
});
