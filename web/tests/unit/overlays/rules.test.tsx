// @vitest-environment jsdom
import { act, useRef } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { placeTooltip, tooltipDelay, toastDuration, useCanvasFocus } from '../../../src/overlays';
import { toastBottomOffset } from '../../../src/overlays/toast-timing';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  document.body.innerHTML = '';
});

describe('tooltip and toast rules', () => {
  it('places the tooltip below when 40 px more fit, else above, kept inside on the left and right', () => {
    expect(placeTooltip({ left: 10, top: 100, bottom: 120 }, 1000, 800)).toEqual({ left: 10, top: 126, below: true });
    expect(placeTooltip({ left: 990, top: 740, bottom: 760 }, 1000, 800)).toEqual({ left: 756, top: 734, below: false });
    expect(placeTooltip({ left: -30, top: 0, bottom: 10 }, 1000, 800).left).toBe(4);
  });
  it('shows after 500 ms, or at once within 300 ms of another hiding', () => {
    expect([tooltipDelay(1000, null), tooltipDelay(1000, 750), tooltipDelay(1000, 700)]).toEqual([500, 0, 500]);
  });
  it('times toasts and floats them above the bars at the bottom', () => {
    expect([toastDuration({}), toastDuration({ action: { label: 'x', run: () => undefined } }), toastDuration({ durationMs: 900 }), toastDuration({ durationMs: -1 })]).toEqual([5000, 8000, 900, 5000]);
    expect(toastBottomOffset(800, [770, 740], 8)).toBe(68);
    expect(toastBottomOffset(800, [], 8)).toBe(8);
  });
});

describe('canvas focus', () => {
  function View({ tabId, active, core }: { tabId: string; active: boolean; core: Parameters<typeof useCanvasFocus>[0] }) {
    const ref = useRef<HTMLDivElement | null>(null);
    useCanvasFocus(core, tabId, active, ref);
    return (
      <div ref={ref}>
        <canvas tabIndex={0} id={`canvas-${tabId}`} />
      </div>
    );
  }
  it('waits until no dialog is open, then focuses the active tab\'s canvas; a hidden tab\'s request is consumed', async () => {
    const { core } = await shellCore();
    mounted = mount(core, <><View tabId="a" active core={core.overlays} /><View tabId="b" active={false} core={core.overlays} /></>);
    act(() => core.overlays.focusChart('b'));
    expect(core.overlays.get().canvasFocus).toBeNull();
    expect(document.activeElement).toBe(document.body);
    const dialog = document.createElement('div');
    dialog.setAttribute('role', 'dialog');
    document.body.appendChild(dialog);
    act(() => core.overlays.focusChart('a'));
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(core.overlays.get().canvasFocus?.tabId).toBe('a');
    dialog.remove();
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(core.overlays.get().canvasFocus).toBeNull();
    expect(document.activeElement?.id).toBe('canvas-a');
  });
});
