// The page script: drop guard, boot, then the root view in strict mode. A
// failure anywhere on the way, or a boot still not done after 20 s, shows the
// boot failure screen instead of a blank window, and the window can still be
// closed and the program quit.
// First: React's scheduler picks how it queues its tasks when it is loaded.
import './immediate-first';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { Log } from '../log';
import { applyTheme, BUILT_IN_THEMES } from '../theme';
import { BootFailure } from './BootFailure';
import { boot } from './boot';
import type { CoreServices } from '../core-record/core';
import { CoreProvider } from '../core-record/core-context';
import { installDropGuard } from './drop-guard';
import { beginHandOver } from './hand-over';
import { Root } from './Root';
import { warmTextLayout } from './warm-text';

/** How long boot may take before the failure screen replaces a window that would stay blank. */
export const BOOT_WATCHDOG_MS = 20_000;

/** Boot did not finish in time: something it waits for never answered. */
class BootTimeoutError extends Error {
  override name = 'BootTimeout';
}

export async function startInterface(getServices: () => Promise<CoreServices>): Promise<void> {
  const dropGuard = installDropGuard(window);
  const element = document.getElementById('root');
  if (!element) throw new Error('index.html is missing the #root element');
  const log = new Log();
  let services: CoreServices | null = null;
  // Whichever comes first, a finished boot, a failed one or the watchdog, decides what the window shows.
  let decided = false;
  const decide = () => {
    if (decided) return false;
    decided = true;
    clearTimeout(watchdog);
    return true;
  };
  const watchdog = setTimeout(() => {
    if (decide()) showBootFailure(element, services, log, new BootTimeoutError(`not ready after ${BOOT_WATCHDOG_MS} ms`));
  }, BOOT_WATCHDOG_MS);
  try {
    const gettingServices = getServices();
    // Once the services' first requests are out, while the page waits for their answers.
    setTimeout(() => warmTextLayout(document), 0);
    services = await gettingServices;
    // The desktop's hand-over and the reopen list are read beside boot's own reads.
    const handOver = beginHandOver(services, Date.now());
    const { core, menuApi, appVersion } = await boot(services, log, {
      language: navigator.language,
      coarsePointer: window.matchMedia?.('(pointer: coarse)').matches ?? false,
      keyTarget: window,
    });
    if (!decide()) return;
    // End-to-end scripts of test builds drive the charts through the core record.
    if (window.__quilloraTestBuild) (window as { __quilloraCore?: unknown }).__quilloraCore = core;
    // Nothing handed over and nothing to reopen: the first render already shows the start tab.
    if (handOver.nothingToOpen()) core.documents.openStartTab();
    const failed = services;
    // A failure of the root view itself (outside its crash boundary) ends the same way as a failed boot.
    const root = createRoot(element, {
      onUncaughtError: (error) => {
        setTimeout(() => {
          root.unmount();
          showBootFailure(element, failed, log, error);
        }, 0);
      },
    });
    root.render(
      <StrictMode>
        <CoreProvider core={core}>
          <Root menuApi={menuApi} appVersion={appVersion} dropGuard={dropGuard} handOver={handOver} />
        </CoreProvider>
      </StrictMode>,
    );
  } catch (error) {
    if (decide()) showBootFailure(element, services, log, error);
  }
}

/** Shows the failure screen and lets closing and quitting through without asking anything. */
export function showBootFailure(element: HTMLElement, services: CoreServices | null, log: Log, error: unknown): void {
  const name = error instanceof Error && error.name ? error.name : 'unknown';
  console.error('[quillora] the interface failed to start', error);
  try {
    log.error('boot.failed', { name });
    void log.flush().catch(() => undefined);
  } catch {
    // The log is best effort here: the screen below matters more.
  }
  const window = services?.window;
  try {
    window?.onCloseRequested(() => true);
    window?.onQuitRequested(() => true);
  } catch {
    // Without the window service the native side closes the window itself.
  }
  try {
    applyTheme(document.documentElement, { theme: BUILT_IN_THEMES.linen!, builtIn: true }, { uiScale: 1, reduceMotion: false, largePointer: false }, 'comfortable');
  } catch {
    // An unstyled screen still says what happened.
  }
  element.replaceChildren();
  createRoot(element).render(<BootFailure close={window ? () => void window.close().catch(() => undefined) : undefined} />);
}
