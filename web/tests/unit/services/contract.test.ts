// One suite for what the real record and the in-page record share.
import { describe, expect, it } from 'vitest';
import type { ApiRequest, ApiResponse } from '../../../src/services/api';
import { createServices } from '../../../src/services/createServices';
import { AiToolError, ApiOfflineError, FileServiceError } from '../../../src/services/errors';
import { createFakeServices } from '../../../src/services/fake/fakeServices';
import type { OpenRequest } from '../../../src/services/shellServices';
import type { Services } from '../../../src/services/types';
import { createNativeSim, qli1, qlm1, settle } from './nativeSim';

interface Rig {
  services: Services;
  chartsDir: string;
  answerDialog(path: string | null): void;
  /** The next outline waits until the returned function is called. */
  holdNextOutline(): () => void;
  sentAiTools(): string[];
  scriptApi(handler: (r: ApiRequest) => ApiResponse | 'offline'): void;
  openFiles(paths: string[]): void;
  requestQuit(): Promise<void>;
  quitReplies(): boolean[];
}

function gate() {
  let release!: () => void;
  const wait = new Promise<void>((r) => (release = r));
  return { wait, release };
}

async function realRig(): Promise<Rig> {
  let hold: Promise<void> | null = null;
  let api: (r: ApiRequest) => ApiResponse | 'offline' = () => 'offline';
  const size = (h?: Record<string, string>) => [Number(h!['x-ql-width']), Number(h!['x-ql-height'])] as const;
  const sim = createNativeSim({
    ai_select_prepare: () => null,
    ai_outline: async (_a, _b, h) => {
      const wait = hold;
      hold = null;
      if (wait) await wait;
      return qli1(...size(h), 1);
    },
    ai_upscale: (_a, _b, h) => qli1(...size(h), 4),
    ai_cancel: () => null,
    subject_find: (_a, _b, h) => qlm1(...size(h)),
    api_request: (a) => {
      const answer = api(a.request as ApiRequest);
      if (answer === 'offline') throw { kind: 'offline', message: 'could not connect' };
      return answer;
    },
    quit_ack: () => null,
    quit_reply: () => null,
  });
  sim.dirs.add('/home/u/Documents/Quillora');
  return {
    services: await createServices(sim.transport),
    chartsDir: '/home/u/Documents/Quillora',
    answerDialog: (path) => sim.dialogAnswers.push(path),
    holdNextOutline() {
      const g = gate();
      hold = g.wait;
      return g.release;
    },
    sentAiTools: () =>
      sim.calls
        .filter((c) => /^ai_(select_prepare|outline|upscale|remove_object)$/.test(c.name))
        .map((c) => c.name),
    scriptApi: (handler) => (api = handler),
    openFiles: (paths) => sim.emit('open-files', { paths, source: 'second-instance' }),
    async requestQuit() {
      sim.emit('quit-requested', {});
      await settle();
    },
    quitReplies: () => sim.callsTo('quit_reply').map((c) => c.args.approved as boolean),
  };
}

async function fakeRig(): Promise<Rig> {
  const services = createFakeServices();
  const { control } = services;
  let hold: Promise<void> | null = null;
  control.models.outline = async (p) => {
    const wait = hold;
    hold = null;
    if (wait) await wait;
    return { width: p.width, height: p.height, data: new Uint8Array(p.width * p.height) };
  };
  const names: Record<string, string> = {
    selectPrepare: 'ai_select_prepare',
    outline: 'ai_outline',
    upscale: 'ai_upscale',
    removeObject: 'ai_remove_object',
  };
  return {
    services,
    chartsDir: 'preview:Quillora',
    answerDialog: (path) => control.dialogAnswers.push(path),
    holdNextOutline() {
      const g = gate();
      hold = g.wait;
      return g.release;
    },
    sentAiTools: () => control.modelJobs.filter((j) => names[j.tool]).map((j) => names[j.tool]),
    scriptApi(handler) {
      control.api = (r) => {
        const answer = handler(r);
        if (answer === 'offline') throw new ApiOfflineError('could not connect');
        return answer;
      };
    },
    openFiles: (paths) => control.openFiles(paths, 'second-instance'),
    requestQuit: () => control.requestQuit(),
    quitReplies: () => control.quitReplies,
  };
}

const picture = (width = 2, height = 1) => ({ width, height, data: new Uint8Array(width * height * 4) });

describe.each([
  ['the record over the native side', realRig],
  ['the in-page record', fakeRig],
])('%s', (_name, makeRig) => {
  it('is a Linux desktop record without a native menu', async () => {
    const { services } = await makeRig();
    expect(services.platform).toEqual({ os: 'linux', runtime: 'desktop' });
    expect(services.setAppMenu).toBeUndefined();
    expect(typeof (await services.appVersion())).toBe('string');
  });

  it('stores text and bytes in two roots and answers null for what is missing', async () => {
    const { storage } = (await makeRig()).services;
    expect(await storage.readText('config', 'settings.json')).toBeNull();
    expect(await storage.readBytes('local', 'brand-logo.bin')).toBeNull();
    expect(await storage.modifiedAt('config', 'settings.json')).toBeNull();
    await storage.writeText('config', 'settings.json', '{"theme":"dark"}');
    await storage.writeBytes('local', 'logs/a.bin', new Uint8Array([5, 6]));
    expect(await storage.readText('config', 'settings.json')).toBe('{"theme":"dark"}');
    expect(await storage.readText('local', 'settings.json')).toBeNull();
    expect([...(await storage.readBytes('local', 'logs/a.bin'))!]).toEqual([5, 6]);
    expect(typeof (await storage.modifiedAt('config', 'settings.json'))).toBe('number');
    await storage.writeText('local', 'recovery/s1.json', 'session');
    expect(await storage.readText('local', 'recovery/s1.json')).toBe('session');
    await storage.writeText('local', 'logs/deeper/b.txt', 'x');
    expect(await storage.list('local', 'logs')).toEqual(['a.bin']);
    expect(await storage.list('local', 'nothing')).toEqual([]);
    expect(await storage.createExclusive('local', 'locks/a', '1')).toBe(true);
    expect(await storage.createExclusive('local', 'locks/a', '2')).toBe(false);
    await storage.remove('local', 'locks/a');
    await storage.remove('local', 'locks/a');
    expect(await storage.readText('local', 'locks/a')).toBeNull();
    await expect(storage.writeText('config', '../outside.json', 'x')).rejects.toThrow('leaves its folder');
    expect(await storage.list('config', '..')).toEqual([]);
  });

  it('keeps chart files with their failure kinds', async () => {
    const rig = await makeRig();
    const { files } = rig.services;
    const a = await files.join(rig.chartsDir, 'a.quillora');
    await files.write(a, new Uint8Array([1, 2, 3]));
    expect([...(await files.read(a))]).toEqual([1, 2, 3]);
    expect(await files.writeNew(a, new Uint8Array([9]))).toBe(false);
    expect(await files.writeNew(await files.join(rig.chartsDir, 'b.QUILLORA'), new Uint8Array([4]))).toBe(true);
    await files.write(await files.join(rig.chartsDir, 'notes.txt'), new Uint8Array([0]));
    expect((await files.listCharts(rig.chartsDir)).map((p) => p.slice(rig.chartsDir.length + 1)).sort()).toEqual([
      'a.quillora',
      'b.QUILLORA',
    ]);
    expect(await files.stat(a)).toMatchObject({ size: 3 });
    expect(await files.stat(`${a}.none`)).toBeNull();
    const missing = await files.read(`${a}.none`).catch((e) => e);
    expect(missing).toBeInstanceOf(FileServiceError);
    expect(missing.kind).toBe('notFound');
    const clash = await files.rename(a, 'b.QUILLORA').catch((e) => e);
    expect(clash).toBeInstanceOf(FileServiceError);
    expect(clash.kind).toBe('other');
    expect(await files.rename(a, 'c.quillora')).toBe(await files.join(rig.chartsDir, 'c.quillora'));
    expect(await files.chartsFolder()).toMatch(/Quillora$/);
    rig.answerDialog('/picked/Chart.quillora');
    rig.answerDialog(null);
    const pick = { title: 'Open', chartsFilterName: 'Charts', allFilesName: 'All files' };
    expect(await files.pickChart(pick)).toEqual({ path: '/picked/Chart.quillora', name: 'Chart.quillora' });
    expect(await files.pickChart(pick)).toBeNull();
  });

  it('runs image tools one at a time and never sends a job cancelled while waiting', async () => {
    const rig = await makeRig();
    const { ai, subject } = rig.services;
    const release = rig.holdNextOutline();
    const outline = ai.outline(picture(3, 2));
    const upscale = ai.upscale(picture());
    const later = ai.upscale(picture());
    expect([outline.job, upscale.job, later.job]).toEqual([1, 2, 3]);
    await settle();
    ai.cancel(upscale.job);
    release();
    await expect(outline.done).resolves.toMatchObject({ width: 3, height: 2 });
    await expect(upscale.done).rejects.toEqual(new AiToolError('cancelled', 'cancelled before it started'));
    await expect(later.done).resolves.toMatchObject({ width: 2, height: 1 });
    expect(rig.sentAiTools()).toEqual(['ai_outline', 'ai_upscale']);
    const found = subject.find(picture(4, 3));
    expect(found.job).toBe(1);
    await expect(found.done).resolves.toMatchObject({ mask: { width: 4, height: 3 } });
  });

  it('relays web requests and reports offline as its own error', async () => {
    const rig = await makeRig();
    rig.scriptApi((r) => (r.path === '/api/v1/config' ? { status: 200, body: '{}', etag: '"1"', retryAfter: null } : 'offline'));
    expect(await rig.services.api.request({ method: 'GET', path: '/api/v1/config' })).toEqual({
      status: 200,
      body: '{}',
      etag: '"1"',
      retryAfter: null,
    });
    await expect(rig.services.api.request({ method: 'GET', path: '/api/v1/store/templates' })).rejects.toBeInstanceOf(
      ApiOfflineError,
    );
  });

  it('hands over opened files and answers a quit whose preparation throws with false', async () => {
    const rig = await makeRig();
    const seen: OpenRequest[] = [];
    const end = await rig.services.openRequests.start((r) => seen.push(r));
    rig.openFiles(['/x.quillora']);
    expect(seen).toEqual([{ kind: 'files', paths: ['/x.quillora'], source: 'second-instance' }]);
    end();
    rig.openFiles(['/y.quillora']);
    expect(seen).toHaveLength(1);
    rig.services.window.onQuitRequested(() => {
      throw new Error('cannot save');
    });
    await rig.requestQuit();
    expect(rig.quitReplies()).toEqual([false]);
  });
});
