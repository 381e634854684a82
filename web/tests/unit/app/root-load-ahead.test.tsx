// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { boot } from '../../../src/app/boot';
import { Root } from '../../../src/app/Root';
import { CoreProvider } from '../../../src/core-record/core-context';
import { Log } from '../../../src/log';
import { fakeServices } from '../helpers/boot-services';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement | null = null;
afterEach(() => {
  container?.remove();
  container = null;
});

describe('the window loads what the first chart needs ahead', () => {
  it('starts with the chart core once the start screen is painted and the window idle, not while it renders', async () => {
    const { services } = fakeServices();
    const { core, menuApi } = await boot(services, new Log());
    core.settings.update((s) => ({ ...s, appearance: { ...s.appearance, showSplash: false } }));
    const ahead = vi.spyOn(core.documents, 'loadKitAhead').mockResolvedValue(undefined);
    container = document.createElement('div');
    document.body.append(container);
    const root = createRoot(container);
    await act(async () =>
      root.render(
        <CoreProvider core={core}>
          <Root menuApi={menuApi} appVersion="1.0.2" />
        </CoreProvider>,
      ),
    );
    expect(container.querySelector('.ql-startscreen')).not.toBeNull();
    expect(ahead).not.toHaveBeenCalled();
    await vi.waitFor(() => expect(ahead).toHaveBeenCalledTimes(1), { timeout: 3000 });
    act(() => root.unmount());
    core.remoteConfig.dispose();
  });
});
