import { describe, expect, it } from 'vitest';
import { createFakeServices } from '../../../src/services/fake/fakeServices';
import { memoryStore } from '../../../src/services/fake/memoryStorage';

describe('the in-page record', () => {
  it('keeps storage under the preview keys of a key-value store, bytes in Base64', async () => {
    const store = memoryStore();
    const { storage } = createFakeServices({ persist: store });
    await storage.writeBytes('other', 'a/b.bin', new Uint8Array([0, 255]));
    expect(store.getItem('quillora-preview:local:a/b.bin')).toBe('AP8=');
    expect(Number(store.getItem('quillora-preview-mtime:quillora-preview:local:a/b.bin'))).toBeGreaterThan(0);
    const again = createFakeServices({ persist: store });
    expect([...(await again.storage.readBytes('local', 'a/b.bin'))!]).toEqual([0, 255]);
  });

  it('offers a native menu only on macOS and scripts updates and voice', async () => {
    const mac = createFakeServices({ os: 'macos' });
    await mac.setAppMenu!([{ kind: 'submenu', id: 'help', text: '&Help', enabled: true, items: [] }]);
    expect(mac.control.menus).toHaveLength(1);

    const services = createFakeServices();
    expect(await services.updater.check()).toBeNull();
    services.control.update = { version: '2.0.0' };
    const offer = (await services.updater.check())!;
    const progress: (number | null)[] = [];
    expect(await offer.install((p) => progress.push(p))).toBe(true);
    expect(progress.at(-1)).toBe(1);
    expect(services.control.relaunches).toBe(1);

    await expect(services.listen.start('en', [], () => {})).rejects.toBe('unavailable');
    services.control.listenEngine = 'fake';
    const heard: unknown[] = [];
    const session = await services.listen.start('en', [], (e) => heard.push(e));
    services.control.hear({ type: 'heard', id: 'next' });
    session.stop();
    services.control.hear({ type: 'heard', id: 'back' });
    expect(heard).toEqual([{ type: 'heard', id: 'next' }]);
  });
});
