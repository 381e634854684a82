// The page script: drop guard, boot, then the root view in strict mode.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { Log } from '../log';
import { boot } from './boot';
import type { CoreServices } from './core';
import { CoreProvider } from './core-context';
import { installDropGuard } from './drop-guard';
import { Root } from './Root';

export async function startInterface(getServices: () => Promise<CoreServices>): Promise<void> {
  installDropGuard(window);
  const element = document.getElementById('root');
  if (!element) throw new Error('index.html is missing the #root element');
  const log = new Log();
  const services = await getServices();
  const { core, menuApi, appVersion } = await boot(services, log, {
    language: navigator.language,
    coarsePointer: window.matchMedia?.('(pointer: coarse)').matches ?? false,
  });
  // End-to-end scripts of test builds drive the charts through the core record.
  if (window.__quilloraTestBuild) (window as { __quilloraCore?: unknown }).__quilloraCore = core;
  createRoot(element).render(
    <StrictMode>
      <CoreProvider core={core}>
        <Root menuApi={menuApi} appVersion={appVersion} />
      </CoreProvider>
    </StrictMode>,
  );
}
