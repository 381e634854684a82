// A small core record for rendering shell views in tests: real registry,
// dispatcher, overlays and settings over memory storage.
import { act, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import type { Core } from '../../../src/core-record/core';
import { DocumentManager, RecentsStore } from '../../../src/documents';
import { SerializerClient } from '../../../src/format';
import { createFakeServices } from '../../../src/services/fake/fakeServices';
import { createMemoryStorage } from '../../../src/services/fake/memoryStorage';
import { CoreProvider } from '../../../src/core-record/core-context';
import { CommandRegistry, KeyboardDispatcher } from '../../../src/commands';
import { OverlaysStore, PictureIntake } from '../../../src/overlays';
import { SettingsStore } from '../../../src/settings';
import { createLookup, loadedEditorStrings, modifierNames, shellStrings } from '../../../src/strings';
import { MemoryStorage } from './memory-storage';
import { LayoutStore } from '../../../src/core-record/shell-stores';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export async function shellCore(options: { platform?: 'linux' | 'macos'; coarsePointer?: boolean } = {}) {
  const platform = options.platform ?? 'linux';
  // As the page has it: the editor's table read once it is in (a test of a screen that waits for it loads it).
  const t = createLookup([loadedEditorStrings, shellStrings], { modifiers: modifierNames(platform) });
  const overlays = new OverlaysStore();
  const registry = new CommandRegistry({ onError: () => overlays.showToast({ message: t('error.unexpected') }) });
  const settings = await SettingsStore.load(new MemoryStorage(), 'en-US');
  const menuApi: { activate?: () => void; openByMnemonic?: (l: string) => boolean } = {};
  const dispatcher = new KeyboardDispatcher(
    {
      registry,
      platform,
      mode: () => settings.get().mode.value,
      onAdvancedOnly: () => undefined,
      activateMenuBar: () => menuApi.activate?.(),
      openMenuByMnemonic: (l) => menuApi.openByMnemonic?.(l) ?? false,
      guardBrowserKeys: true,
    },
    window,
  );
  const pictures = new PictureIntake({
    t, toast: (message) => overlays.showToast({ message }), log: () => undefined,
    isDialogOpen: () => overlays.isDialogOpen(), hasActiveChart: () => false, startFromPhoto: () => overlays.setStartIntent('photo'),
  });
  const files = createFakeServices().files;
  const recents = new RecentsStore(createMemoryStorage());
  const documents = new DocumentManager({
    files, os: platform, t, log: { info() {}, warn() {}, error() {} }, recents, serializer: new SerializerClient({ createWorker: null }),
  });
  const core = {
    t, platform, overlays, registry, dispatcher, settings, pictures, layout: new LayoutStore(), coarsePointer: options.coarsePointer ?? false, documents, recents,
    services: { platform: { os: platform, runtime: 'desktop' }, files },
    remoteConfig: { config: () => ({ flags: { flags: {} } }) },
  } as unknown as Core;
  return { core, menuApi };
}

export interface Mounted {
  container: HTMLDivElement;
  root: Root;
  unmount(): void;
}

export function mount(core: Core, node: ReactNode): Mounted {
  const container = document.createElement('div');
  document.body.appendChild(container);
  const root = createRoot(container);
  act(() => root.render(<CoreProvider core={core}>{node}</CoreProvider>));
  return {
    container,
    root,
    unmount() {
      act(() => root.unmount());
      container.remove();
      core.dispatcher.dispose();
    },
  };
}

export function press(target: EventTarget, init: KeyboardEventInit): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  act(() => void target.dispatchEvent(event));
  return event;
}
