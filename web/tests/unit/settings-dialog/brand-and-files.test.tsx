// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import type { Core } from '../../../src/core-record/core';
import { useStore } from '../../../src/core-record/core-context';
import { createFakeServices } from '../../../src/services/fake/fakeServices';
import { fittedSize, loadLogo, LogoRow, LOGO_FILE, SettingsDialog, type LogoDeps } from '../../../src/settings-dialog';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';

let mounted: Mounted[] = [];
afterEach(() => {
  mounted.forEach((m) => m.unmount());
  mounted = [];
});

const settle = () => act(async () => { for (let i = 0; i < 10; i++) await Promise.resolve(); });
const button = (text: string) => [...document.querySelectorAll('button')].find((b) => b.textContent === text)!;

async function logoSetUp(decode: LogoDeps['decode'] = async () => ({ width: 1024, height: 512, picture: null })) {
  const { core } = await shellCore();
  const fake = createFakeServices();
  const logged: unknown[][] = [];
  Object.assign(core, {
    services: { ...core.services, files: fake.files, storage: fake.storage },
    log: { warn: (...a: unknown[]) => logged.push(a), info: () => undefined },
  });
  const update = (change: Parameters<typeof core.settings.update>[0]) => core.settings.update(change);
  const render = () => {
    const m = mount(core, <Row core={core} update={update} />);
    mounted.push(m);
  };
  return { core, fake, logged, render };
}

function Row({ core, update }: { core: Core; update: Parameters<typeof LogoRow>[0]['update'] }) {
  const s = useStore(core.settings);
  return <LogoRow core={core} record={s.brand.logo} update={update} decode={async () => ({ width: 1024, height: 512, picture: null })} />;
}

describe('brand logo', () => {
  it.each([
    [3_000_000, '2.9'],
    [2_097_153, '2.1'],
  ])('refuses a %i-byte picture with a size over the limit (%s MB) and keeps the old logo and file', async (size, shown) => {
    const { core, fake, logged, render } = await logoSetUp();
    const old = new Uint8Array([1, 2, 3]);
    await fake.storage.writeBytes('config', LOGO_FILE, old);
    core.settings.update((s) => ({ ...s, brand: { ...s.brand, logo: { name: 'old.png', type: 'image/png', bytes: 3 } } }));
    fake.control.disk.set('/pics/huge.png', { bytes: new Uint8Array(size), mtime: 1 });
    fake.control.dialogAnswers.push('/pics/huge.png');
    render();
    await act(async () => button('Change picture…').click());
    await settle();
    expect(document.querySelector('[role="alert"]')?.textContent).toContain(
      `That picture is ${shown} MB. The largest Quillora can use is 2 MB — save a smaller copy and choose it again.`,
    );
    expect(core.settings.get().brand.logo).toEqual({ name: 'old.png', type: 'image/png', bytes: 3 });
    expect(await fake.storage.readBytes('config', LOGO_FILE)).toEqual(old);
    expect(logged).toEqual([['brand.logo.rejected', { kind: 'tooBig' }]]);
    act(() => button('Dismiss').click());
    expect(document.querySelector('[role="alert"]')).toBeNull();
  });

  it('keeps the original bytes in brand-logo.bin, names the type by extension, and removes both again', async () => {
    const { core, fake, render } = await logoSetUp();
    const bytes = new Uint8Array(2_000).fill(7);
    fake.control.disk.set('/pics/Mark.SVG', { bytes, mtime: 1 });
    fake.control.dialogAnswers.push('/pics/Mark.SVG');
    render();
    await act(async () => button('Choose a picture…').click());
    await settle();
    expect(core.settings.get().brand.logo).toEqual({ name: 'Mark.SVG', type: 'image/svg+xml', bytes: 2000 });
    expect(await fake.storage.readBytes('config', LOGO_FILE)).toEqual(bytes);
    await act(async () => button('Remove logo').click());
    await settle();
    expect(core.settings.get().brand.logo).toBeNull();
    expect(await fake.storage.readBytes('config', LOGO_FILE)).toBeNull();
  });

  it.each([
    ['an empty file', new Uint8Array(0)],
    ['bytes that do not decode', new Uint8Array([0x3c, 0x21])],
  ])('refuses %s as unreadable', async (_name, bytes) => {
    const { core, fake, logged } = await logoSetUp();
    fake.control.disk.set('/pics/bad.png', { bytes, mtime: 1 });
    fake.control.dialogAnswers.push('/pics/bad.png');
    const m = mount(core, <LogoRow core={core} record={null} update={() => undefined} decode={async () => { throw new Error('not a picture'); }} />);
    mounted.push(m);
    await act(async () => button('Choose a picture…').click());
    await settle();
    expect(document.querySelector('[role="alert"]')?.textContent).toContain("Quillora couldn't read that picture.");
    expect(logged).toEqual([['brand.logo.rejected', { kind: 'unreadable' }]]);
    expect(await fake.storage.readBytes('config', LOGO_FILE)).toBeNull();
  });

  it('fits the printing copy within 1,024 pixels; an unsized picture counts as 512 × 512', () => {
    expect(fittedSize(2000, 1000)).toEqual({ width: 1024, height: 512 });
    expect(fittedSize(300, 4000)).toEqual({ width: 77, height: 1024 });
    expect(fittedSize(200, 100)).toEqual({ width: 200, height: 100 });
    expect(fittedSize(0, 0)).toEqual({ width: 512, height: 512 });
  });

  it('reads brand-logo.bin again when the kept copy is another logo, and prints without one when it cannot', async () => {
    const record = { name: 'new.png', type: 'image/png', bytes: 4 };
    const stale = { record: { ...record, bytes: 9 }, width: 1, height: 1, picture: null };
    let unreadable = 0;
    const deps = (bytes: Uint8Array | null) => ({
      readBytes: async () => bytes,
      decode: async () => ({ width: 1024, height: 512, picture: null }),
      onUnreadable: () => void unreadable++,
    });
    expect(await loadLogo(record, stale, deps(new Uint8Array(4)))).toMatchObject({ record, width: 1024 });
    expect(await loadLogo(record, { ...stale, record }, deps(null))).toMatchObject({ record, width: 1 });
    expect(await loadLogo(record, stale, deps(null))).toBeNull();
    expect(unreadable).toBe(1);
  });
});

describe('charts folder row', () => {
  async function filesSetUp(files: object) {
    const { core } = await shellCore();
    const base = createFakeServices().files;
    Object.assign(core, { services: { ...core.services, files: { ...base, ...files } } });
    let chosen = 0;
    Object.assign(core.documents, { chooseChartsFolder: async () => (chosen++, '/home/ann/Patterns') });
    const m = mount(core, <SettingsDialog dialog={{ kind: 'settings' }} close={() => undefined} />);
    mounted.push(m);
    act(() => [...document.querySelectorAll<HTMLElement>('[role="tab"]')][3].click());
    await settle();
    return { chosen: () => chosen };
  }

  it('shows the charts folder and changes it through the document manager', async () => {
    const { chosen } = await filesSetUp({ inMemory: false, chartsFolderInfo: async () => ({ path: '/home/ann/Documents/Quillora', chosen: false, writable: true, problem: null }) });
    expect(document.querySelector('output')?.textContent).toBe('/home/ann/Documents/Quillora');
    await act(async () => button('Change…').click());
    await settle();
    expect(chosen()).toBe(1);
    expect(document.querySelector('output')?.textContent).toBe('/home/ann/Patterns');
  });

  it.each([
    ['the files live in memory', { inMemory: true }],
    ['the folder query fails', { inMemory: false, chartsFolderInfo: async () => { throw new Error('no charts folder on this platform'); } }],
  ])('hides the row when %s', async (_name, files) => {
    await filesSetUp(files);
    expect(document.body.textContent).toContain('A chart is saved when you save it.');
    expect(document.body.textContent).not.toContain('Charts you save go in');
  });
});
