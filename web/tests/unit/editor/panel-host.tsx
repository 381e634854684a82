import { act, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, vi } from 'vitest';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/**
 * For a test file whose panels run on fake timers: `show` renders a view into a host on the page
 * and returns the host; after each test the view is unmounted, the host removed and the real
 * timers back. Call it once, at the top of the file.
 */
export function panelHost(): { show(view: ReactNode): HTMLElement } {
  let root: Root | null = null;
  let host: HTMLDivElement | null = null;
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    act(() => root?.unmount());
    host?.remove();
    root = null;
    host = null;
    vi.useRealTimers();
  });
  return {
    show(view) {
      host = document.createElement('div');
      document.body.append(host);
      const shown = (root = createRoot(host));
      act(() => shown.render(view));
      return host;
    },
  };
}
