// The page script: the bridge first (it installs the native side's event and
// channel receivers), then boot and the interface.
import './bridge';
import './app/app.css';
import { startInterface } from './app/start';
import type { CoreServices } from './core-record/core';
// With the page script, not a chunk of its own: the start would wait for its fetch before asking
// the native side anything.
import { createServices } from './services/createServices';

declare global {
  interface Window {
    __quilloraModules?: Record<string, () => Promise<unknown>>;
    __quilloraTestBare?: boolean;
  }
}

// End-to-end scripts of test builds may load these modules into the real window.
if (window.__quilloraTestBuild) {
  window.__quilloraModules = {
    render: () => import('./render'),
    core: () => import('./core'),
    remoteConfig: () => import('./remote-config'),
    services: () => import('./services'),
    fonts: () => import('./fonts'),
    store: () => import('./store'),
    report: () => import('./report'),
    garment: () => import('./garment'),
    garmentScene: () => import('./garment/scene'),
    instructions: () => import('./instructions'),
    voice: () => import('./voice'),
  };
}

/** Inside the desktop shell the page is served from its own scheme. */
function insideDesktopShell(): boolean {
  return location.protocol === 'app:';
}

async function services(): Promise<CoreServices> {
  if (insideDesktopShell()) return createServices();
  const { browserFallbackServices } = await import('./app/browser-fallback');
  return browserFallbackServices();
}

if (!window.__quilloraTestBare) {
  startInterface(services).catch((error) => {
    console.error('[quillora] the interface failed to start', error);
  });
}
