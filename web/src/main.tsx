import { createRoot } from 'react-dom/client';
// The bridge installs the page's event and channel receivers as the page loads.
import './bridge';
import { App } from './app/App';
import './app/app.css';

declare global {
  interface Window {
    __quilloraModules?: Record<string, () => Promise<unknown>>;
  }
}

// End-to-end scripts of test builds may load these modules into the real window.
if (window.__quilloraTestBuild) {
  window.__quilloraModules = {
    render: () => import('./render'),
    core: () => import('./core'),
    remoteConfig: () => import('./remote-config'),
    services: () => import('./services'),
  };
}

const root = document.getElementById('root');
if (root) createRoot(root).render(<App />);
