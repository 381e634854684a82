// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { updateControllerFor, UpdateBanner, type UpdateServices } from '../../../../src/app/updates';
import { UpdateDialog } from '../../../../src/app/updates/UpdateDialog';
import { FAILURE_FILE } from '../../../../src/app/updates/controller';
import type { Core } from '../../../../src/core-record/core';
import { WEB_HOST } from '../../../../src/help/links';
import type { UpdateOffer } from '../../../../src/services/updater';
import { mount, shellCore, type Mounted } from '../../helpers/shell-core';
import { MemoryStorage } from '../../helpers/memory-storage';
import { settle } from './fake-clock';

let mounted: Mounted[] = [];
afterEach(() => {
  mounted.forEach((m) => m.unmount());
  mounted = [];
});

interface Release {
  version: string;
  notes?: string;
  date?: string | null;
}

/** A core whose updater offers `release`; installs wait until `finish` is called. */
async function updateCore(release: Release | null, storage = new MemoryStorage()) {
  const { core } = await shellCore();
  const progress: ((p: number | null) => void)[] = [];
  let finish: (result: boolean | Error) => void = () => undefined;
  const checks = vi.fn(async () => {
    if (!release) return null;
    const offer: UpdateOffer = {
      version: release.version,
      notes: release.notes ?? '',
      date: release.date ?? null,
      install: (onProgress) => {
        progress.push(onProgress);
        return new Promise<boolean>((resolve, reject) => {
          finish = (r) => (r instanceof Error ? reject(r) : resolve(r));
        });
      },
    };
    return offer;
  });
  Object.assign(core.services, {
    storage,
    appVersion: async () => '1.3.0',
    updater: { check: checks },
    relaunch: async () => undefined,
  });
  Object.assign(core, { log: { info() {}, warn() {}, error() {}, flush: async () => undefined } });
  const controller = updateControllerFor(core as Core<UpdateServices>);
  return {
    core, controller, checks, storage,
    progress: (p: number | null) => act(() => progress.at(-1)!(p)),
    finish: (r: boolean | Error) => finish(r),
  };
}

const text = (selector = 'body') => document.querySelector(selector)?.textContent ?? '';
const button = (name: string) =>
  [...document.querySelectorAll('button')].find((b) => b.textContent === name || b.getAttribute('aria-label') === name) ?? null;

async function flush() {
  await act(async () => settle());
}

describe('UpdateDialog', () => {
  it('checks when opened idle and shows the offer with its date, notes as plain text and buttons', async () => {
    const u = await updateCore({ version: '1.4.0-beta.2', notes: '<b>Faster</b> charts', date: '2026-12-01T10:00:00Z' });
    mounted.push(mount(u.core, <UpdateDialog dialog={{ kind: 'update' }} close={() => undefined} />));
    await flush();
    expect(u.checks).toHaveBeenCalledTimes(1);
    const dialog = text('[role="dialog"]');
    expect(dialog).toContain('Update to version 1.4.0 Beta 2');
    expect(dialog).toContain('You have version 1.3.0. · published December 1, 2026');
    expect(dialog).toContain('<b>Faster</b> charts');
    expect(document.querySelector('.ql-update-dialog__notes b')).toBeNull();
    expect(dialog).toContain('Quillora downloads the update, checks that it really came from us');
    expect(button('Install and restart')?.disabled).toBe(false);
    expect(button('Not now')).not.toBeNull();
  });

  it('shows no date and the no-notes text for a bare release, and does not check when an offer is held', async () => {
    const u = await updateCore({ version: '1.4.0', notes: '  \n', date: 'not a date' });
    await u.controller.check();
    mounted.push(mount(u.core, <UpdateDialog dialog={{ kind: 'update' }} close={() => undefined} />));
    await flush();
    expect(u.checks).toHaveBeenCalledTimes(1);
    const dialog = text('[role="dialog"]');
    expect(dialog).toContain('You have version 1.3.0.');
    expect(dialog).not.toContain('published');
    expect(dialog).toContain('This release came without notes.');
  });

  it('shows progress by phase and stays open on a click outside while busy', async () => {
    const u = await updateCore({ version: '1.4.0' });
    await u.controller.check();
    const close = vi.fn();
    mounted.push(mount(u.core, <UpdateDialog dialog={{ kind: 'update' }} close={close} />));
    await act(async () => button('Install and restart')!.click());
    u.progress(null);
    expect(text('.ql-update-dialog__status')).toBe('Downloading…');
    expect(button('Install and restart')?.disabled).toBe(true);
    u.progress(0.426);
    expect(text('.ql-update-dialog__status')).toBe('Downloading… 43%');
    const backdrop = document.querySelector('.ql-dialog-backdrop')!;
    act(() => void backdrop.dispatchEvent(new MouseEvent('mousedown', { bubbles: true })));
    expect(close).not.toHaveBeenCalled();
    u.progress(1);
    expect(text('.ql-update-dialog__status')).toBe('Installing. Quillora will restart.');
    expect(button('Check again')).toBeNull();
    u.finish(true);
    await flush();
  });

  it('after a failed install shows the message, the diagnostic, the hint and Retry', async () => {
    const u = await updateCore({ version: '1.4.0' });
    await u.controller.check();
    mounted.push(mount(u.core, <UpdateDialog dialog={{ kind: 'update' }} close={() => undefined} />));
    const installing = u.controller.install();
    await flush();
    u.finish(new Error('`Download request failed with status: 503 Service Unavailable`'));
    await act(async () => void (await installing));
    const dialog = text('[role="dialog"]');
    expect(dialog).toContain('The download was interrupted. Try again when your connection is ready.');
    expect(dialog).toContain('Support details: install/interrupted HTTP 503');
    expect(dialog).toContain(`Keep using this version, or download the installer from ${WEB_HOST}.`);
    expect(button('Retry')?.disabled).toBe(false);
    expect(button('Close')).not.toBeNull();
  });

  it('says so when up to date', async () => {
    const u = await updateCore(null);
    mounted.push(mount(u.core, <UpdateDialog dialog={{ kind: 'update' }} close={() => undefined} />));
    await flush();
    expect(text('[role="dialog"]')).toContain('Quillora updates');
    expect(text('.ql-update-dialog__status')).toBe('You are on the latest version (1.3.0).');
    expect(button('Check again')?.disabled).toBe(false);
  });
});

describe('UpdateBanner', () => {
  it('offers the release, and while downloading disables its buttons and cannot be dismissed', async () => {
    const u = await updateCore({ version: '1.4.0-rc.1+build.7' });
    mounted.push(mount(u.core, <UpdateBanner />));
    await u.controller.check();
    await flush();
    const region = document.querySelector('[role="region"][aria-label="Update"]')!;
    expect(region.textContent).toContain("You're on 1.3.0. Quillora 1.4.0 Release candidate 1 is ready.");
    expect(region.textContent).toContain('Nothing downloads or installs until you ask.');
    await act(async () => button('Install now')!.click());
    u.progress(0.5);
    expect(button('Install now')?.disabled).toBe(true);
    expect(button('What changed')?.disabled).toBe(true);
    expect(button('Dismiss')).toBeNull();
    expect(region.textContent).toContain("Installing. If a pattern isn't saved, you'll be asked about it first.");
    u.finish(false);
    await flush();
    expect(button('Dismiss')).not.toBeNull();
    await act(async () => button('Dismiss')!.click());
    expect(document.querySelector('[role="region"][aria-label="Update"]')).toBeNull();
  });

  it('shows a remembered failed install and opens the dialog from Details', async () => {
    const storage = new MemoryStorage();
    storage.files.set(`local:${FAILURE_FILE}`, '{"category":"signature"}');
    const u = await updateCore(null, storage);
    mounted.push(mount(u.core, <UpdateBanner />));
    await flush();
    const region = document.querySelector('[role="region"][aria-label="Update"]')!;
    expect(region.textContent).toContain('The update could not finish');
    expect(region.textContent).toContain('The update file could not be verified. Try downloading it again.');
    await act(async () => button('Details')!.click());
    expect(u.core.overlays.isDialogOpen('update')).toBe(true);
    await act(async () => button('Dismiss')!.click());
    await flush();
    expect(document.querySelector('[role="region"][aria-label="Update"]')).toBeNull();
    expect(storage.files.has(`local:${FAILURE_FILE}`)).toBe(false);
  });
});
