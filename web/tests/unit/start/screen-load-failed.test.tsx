// @vitest-environment jsdom
// A start step's screen whose texts did not load (the editor's table is a chunk of its own) says
// so in its place, with a way to try again, instead of taking the window down.
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it, vi } from 'vitest';
import { boot } from '../../../src/app/boot';
import { Root } from '../../../src/app/Root';
import { CoreProvider } from '../../../src/core-record/core-context';
import { Log } from '../../../src/log';
import { fakeServices } from '../helpers/boot-services';

const table = vi.hoisted(() => ({ fail: true }));
vi.mock('../../../src/app/load-ahead', () => ({ loadAhead: () => () => undefined }));
vi.mock('../../../src/strings/editor-table', async (original) => {
  const real = await original<typeof import('../../../src/strings/editor-table')>();
  return {
    ...real,
    loadEditorStrings: () => (table.fail ? Promise.reject(new TypeError('Failed to fetch dynamically imported module')) : real.loadEditorStrings()),
  };
});
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const settle = async () => {
  for (let i = 0; i < 10; i++) await act(async () => new Promise((r) => setTimeout(r, 20)));
};

describe('a start screen whose texts do not load', () => {
  it('says so with "Try again", keeps the window, and loads on the next try', async () => {
    const { services } = fakeServices();
    const { core, menuApi } = await boot(services, new Log());
    core.settings.update((s) => ({ ...s, appearance: { ...s.appearance, showSplash: false } }));
    const container = document.createElement('div');
    document.body.append(container);
    const root = createRoot(container);
    await act(async () => root.render(<CoreProvider core={core}><Root menuApi={menuApi} appVersion="1.0.2" /></CoreProvider>));
    await act(async () => core.overlays.setStartIntent('photo'));
    await settle();
    const alert = container.querySelector('.ql-on-demand-failed');
    expect(alert?.textContent).toContain("This part of Quillora couldn't be loaded.");
    expect(container.querySelector('.ql-startscreen')).not.toBeNull();
    table.fail = false;
    await act(async () => [...alert!.querySelectorAll('button')].find((b) => b.textContent === 'Try again')!.click());
    await settle();
    expect(container.querySelector('.ql-on-demand-failed')).toBeNull();
    await act(async () => root.unmount());
    container.remove();
    core.remoteConfig.dispose();
  });
});
