import { describe, expect, it, vi } from 'vitest';
import { createApiService } from '../../../src/services/api';
import { readBootFacts } from '../../../src/services/boot-facts';
import { createServices } from '../../../src/services/createServices';
import { ApiOfflineError, FontsOfflineError } from '../../../src/services/errors';
import { createFontsService } from '../../../src/services/fonts';
import { shellOps } from '../../../src/services/shellOps';
import {
  createOpenRequestsService,
  createWindowService,
  type OpenRequest,
} from '../../../src/services/shellServices';
import { createUpdaterService } from '../../../src/services/updater';
import { createListenService, createSpeechService } from '../../../src/services/voice';
import { createNativeSim, settle } from './nativeSim';

describe('the services record', () => {
  it.each([
    ['macos', 'macos', true],
    ['windows', 'windows', false],
    ['linux', 'linux', false],
    ['haiku', 'linux', false],
  ])('platform_info %s gives os %s', async (word, os, menu) => {
    const sim = createNativeSim({ platform_info: () => ({ os: word }) });
    const services = await createServices(sim.transport);
    expect(services.platform).toEqual({ os, runtime: 'desktop' });
    expect('setAppMenu' in services).toBe(menu);
  });

  it('fails when platform_info fails, and resolves home and version otherwise', async () => {
    const failing = createNativeSim({
      platform_info: () => {
        throw 'no platform';
      },
    });
    await expect(createServices(failing.transport)).rejects.toBe('no platform');
    const sim = createNativeSim({
      'plugin:path|resolve_directory': (a: Record<string, unknown>) => {
        if (a.directory === 'Home') throw 'no home';
        return '/x';
      },
    });
    const services = await createServices(sim.transport);
    expect(await services.homeDir()).toBeNull();
    expect(await services.appVersion()).toBe('1.0.2');
  });

  it('with the start-up facts the shell wrote into the page, asks for none of what they answer', async () => {
    const sim = createNativeSim();
    sim.dirs.add('/given/config');
    sim.files.set('/given/config/settings.json', { bytes: new TextEncoder().encode('{}'), mtime: 1 });
    const facts = { os: 'linux', version: '9.9.9', folders: { AppConfig: '/given/config', Home: '/given/home' } };
    const services = await createServices(sim.transport, readBootFacts(facts));
    expect(services.platform).toEqual({ os: 'linux', runtime: 'desktop' });
    expect(await services.appVersion()).toBe('9.9.9');
    expect(await services.homeDir()).toBe('/given/home');
    expect(await services.storage.readText('config', 'settings.json')).toBe('{}');
    expect(sim.calls.map((c) => c.name)).toEqual(['plugin:fs|read_text_file']);
    // A folder the facts do not name is asked for as before.
    expect(await services.storage.readText('local', 'recents.json')).toBeNull();
    expect(sim.calls.map((c) => c.name)).toContain('plugin:path|resolve_directory');
  });

  it.each([
    ['nothing', undefined],
    ['null', null],
    ['a list', [{ os: 'linux' }]],
    ['a text', '{"os":"linux"}'],
    ['no version', { os: 'linux', folders: {} }],
    ['a number for the system', { os: 1, version: '1', folders: {} }],
    ['folders as a list', { os: 'linux', version: '1', folders: ['/x'] }],
    ['an endless version', { os: 'linux', version: 'v'.repeat(100_000), folders: {} }],
  ])('start-up facts that are %s are not taken', (_what, record) => {
    expect(readBootFacts(record)).toBeNull();
  });

  it('takes only the known folders, and only text ones, from the facts', () => {
    const folders = JSON.parse('{"__proto__": {"AppConfig": "/proto"}, "Home": "", "Document": 7, "AppLocalData": "/data", "Temp": "/tmp"}');
    expect(readBootFacts({ os: 'linux', version: '1', folders })).toEqual({ os: 'linux', version: '1', folders: { AppLocalData: '/data' } });
    // Inherited fields are not the record's own.
    expect(readBootFacts(Object.create({ os: 'linux', version: '1', folders: {} }))).toBeNull();
  });
});

describe('open requests', () => {
  it('delivers pending files as launch, filters links by scheme and ends both subscriptions', async () => {
    const sim = createNativeSim({
      take_pending_open_files: () => ['/a.quillora'],
      'plugin:deep-link|get_current': () => ['QUILLORA://open?x=1', 'https://evil.example'],
    });
    const seen: OpenRequest[] = [];
    const end = await createOpenRequestsService(sim.transport, shellOps(sim.transport)).start((r) => seen.push(r));
    sim.emit('open-files', { paths: ['/b.quillora'], source: 'second-instance' });
    sim.emit('deep-link', ['quillora:share/abc', 'mailto:x@y']);
    expect(seen).toEqual([
      { kind: 'files', paths: ['/a.quillora'], source: 'launch' },
      { kind: 'link', url: 'QUILLORA://open?x=1' },
      { kind: 'files', paths: ['/b.quillora'], source: 'second-instance' },
      { kind: 'link', url: 'quillora:share/abc' },
    ]);
    expect(sim.calls[0].name).toBe('take_pending_open_files');
    end();
    expect(sim.listenerCount('open-files') + sim.listenerCount('deep-link')).toBe(0);
  });
});

describe('close and quit requests', () => {
  it('keeps the window open when prepare declines or throws, and destroys it when it agrees', async () => {
    const sim = createNativeSim({ 'plugin:window|destroy': () => null });
    const window = createWindowService(sim.transport, shellOps(sim.transport));
    const answers = [false, true];
    window.onCloseRequested(() => answers.shift()!);
    sim.emit('window-close-requested', {});
    await settle();
    expect(sim.calls).toEqual([]);
    sim.emit('window-close-requested', {});
    await settle();
    expect(sim.calls.map((c) => c.name)).toEqual(['plugin:window|destroy']);
  });

  it('acknowledges, answers approved false when prepare throws, and calls onFail after a failed approved reply', async () => {
    let replyFails = false;
    const sim = createNativeSim({
      quit_ack: () => {
        throw 'gone';
      },
      quit_reply: () => {
        if (replyFails) throw 'no reply';
        return null;
      },
    });
    const window = createWindowService(sim.transport, shellOps(sim.transport));
    const onFail = vi.fn();
    const prepares = [
      () => {
        throw new Error('boom');
      },
      () => true,
    ];
    const end = window.onQuitRequested(() => prepares.shift()!(), onFail);
    sim.emit('quit-requested', {});
    await settle();
    expect(sim.calls.map((c) => [c.name, c.args])).toEqual([
      ['quit_ack', {}],
      ['quit_reply', { approved: false }],
    ]);
    replyFails = true;
    sim.emit('quit-requested', {});
    await settle();
    expect(onFail).toHaveBeenCalledTimes(1);
    end();
  });
});

describe('voice', () => {
  it('drops listen events until the session is known and those of other sessions', async () => {
    let answer!: (v: unknown) => void;
    const sim = createNativeSim({
      listen_start: () => new Promise((r) => (answer = r)),
      listen_stop: () => null,
    });
    const events: unknown[] = [];
    const starting = createListenService(sim.transport).start('en-US', [{ id: 'next', phrases: ['next'] }], (e) =>
      events.push(e),
    );
    await settle();
    sim.emit('listen-event', { session: 7, event: 'early' });
    answer({ session: 7, engine: 'pocketsphinx' });
    const session = await starting;
    sim.emit('listen-event', { session: 6, event: 'other' });
    sim.emit('listen-event', { session: 7, event: 'heard' });
    expect(events).toEqual(['heard']);
    expect(session.engine).toBe('pocketsphinx');
    session.stop();
    session.stop();
    expect(sim.callsTo('listen_stop').map((c) => c.args)).toEqual([{ session: 7 }]);
    expect(sim.listenerCount('listen-event')).toBe(0);
  });

  it('fails a start with the reason word, or unavailable, and swallows where it should', async () => {
    const words = ['micDenied', { kind: 'failed' }];
    const sim = createNativeSim({
      listen_start: () => {
        throw words.shift();
      },
    });
    const listen = createListenService(sim.transport);
    await expect(listen.start('en', [], () => {})).rejects.toBe('micDenied');
    await expect(listen.start('en', [], () => {})).rejects.toBe('unavailable');
    expect(sim.listenerCount('listen-event')).toBe(0);
    expect(await listen.available('en')).toBeNull();
    await listen.openSettings('microphone');
    const speech = createSpeechService(sim.transport);
    expect(await speech.voices()).toEqual([]);
    await speech.stop();
  });
});

describe('web requests', () => {
  it('sends the api record with nulls and maps relay failures', async () => {
    const failures: unknown[] = [{ kind: 'offline', message: 'could not connect' }, { kind: 'forbidden', message: 'path' }, 'x'];
    const sim = createNativeSim({
      api_request: (a: Record<string, unknown>) => {
        if ((a.request as { path: string }).path === '/api/v1/config') {
          return { status: 304, body: '', etag: '"e"', retryAfter: null };
        }
        throw failures.shift();
      },
    });
    const api = createApiService(sim.transport);
    expect(await api.request({ method: 'GET', path: '/api/v1/config', ifNoneMatch: '"e"' })).toEqual({
      status: 304,
      body: '',
      etag: '"e"',
      retryAfter: null,
    });
    expect(sim.callsTo('api_request')[0].args).toEqual({
      request: { method: 'GET', path: '/api/v1/config', body: null, bearer: null, ifNoneMatch: '"e"' },
    });
    const send = () => api.request({ method: 'POST', path: '/api/v1/support/reports', body: '{}' }).catch((e) => e);
    const offline = await send();
    expect(offline).toBeInstanceOf(ApiOfflineError);
    expect(offline).toMatchObject({ message: 'could not connect', cause: { kind: 'offline' } });
    const refused = await send();
    expect(refused).not.toBeInstanceOf(ApiOfflineError);
    expect(refused.message).toBe('path');
    expect((await send()).message).toBe('the request could not be made');
  });

  it('maps the font relay offline failure', async () => {
    const sim = createNativeSim({
      fonts_api_get: () => {
        throw { kind: 'offline', message: 'no network' };
      },
    });
    const error = await createFontsService(sim.transport).get('/fonts/x').catch((e) => e);
    expect(error).toBeInstanceOf(FontsOfflineError);
    expect(sim.callsTo('fonts_api_get')[0].args).toEqual({ path: '/fonts/x', ifNoneMatch: null });
  });
});

describe('updates', () => {
  it('reports null progress without a content length, then 1, and installs only when allowed', async () => {
    let events: { event: string; data?: unknown }[] = [];
    const sim = createNativeSim({
      'plugin:updater|check': () => ({ rid: 4, version: '1.1.0', date: null }),
      'plugin:updater|download': (a: Record<string, unknown>) => {
        for (const e of events) sim.emit(a.onEvent as string, e);
        return 9;
      },
      'plugin:updater|install': () => null,
      'plugin:process|restart': () => null,
    });
    const relaunch = vi.fn(async () => {});
    const updater = createUpdaterService(sim.transport, relaunch);
    const offer = (await updater.check({ channel: 'beta' }))!;
    expect(sim.callsTo('plugin:updater|check')[0].args).toEqual({ headers: [['x-ql-update-channel', 'beta']] });
    expect(offer).toMatchObject({ version: '1.1.0', notes: '', date: null });

    events = [{ event: 'Started', data: { contentLength: null } }, { event: 'Progress', data: { chunkLength: 10 } }, { event: 'Finished' }];
    const progress: (number | null)[] = [];
    expect(await offer.install((p) => progress.push(p), { beforeInstall: () => false })).toBe(false);
    expect(progress).toEqual([null, null, 1]);
    expect(sim.callsTo('plugin:updater|install')).toEqual([]);

    events = [{ event: 'Started', data: { contentLength: 20 } }, { event: 'Progress', data: { chunkLength: 10 } }, { event: 'Progress', data: { chunkLength: 30 } }, { event: 'Finished' }];
    progress.length = 0;
    expect(await offer.install((p) => progress.push(p))).toBe(true);
    expect(progress).toEqual([0, 0.5, 1, 1]);
    expect(sim.callsTo('plugin:updater|install')[0].args).toEqual({ updateRid: 4, bytesRid: 9 });
    expect(relaunch).toHaveBeenCalledTimes(1);
    expect(await createUpdaterService(createNativeSim({ 'plugin:updater|check': () => null }).transport, relaunch).check()).toBeNull();
  });
});
