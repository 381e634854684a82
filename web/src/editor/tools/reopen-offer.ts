/** A review closed by another tool is offered again for a while, as long as it still fits the chart. */
import type { ToolHost } from './tool-host';

export const REOPEN_MS = 30_000;

export function offerToReopen(ctl: ToolHost, message: string, fits: () => boolean, reopen: () => void, noLongerFits?: string): void {
  ctl.toast(message, {
    label: ctl.t('tools.action.openAgain'),
    run: () => {
      if (!fits()) {
        if (noLongerFits) ctl.toast(noLongerFits);
        return;
      }
      reopen();
    },
  }, { durationMs: REOPEN_MS });
}
