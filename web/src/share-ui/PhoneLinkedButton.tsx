// "Phone linked" in the status bar: while the chart is followed on a phone,
// it opens the follow dialog.
import type { Core } from '../core-record/core';
import type { ShareStore } from '../share';
import { FOLLOW_PHONE_DIALOG } from './commands';
import { chartOfTab, shareStoreFor } from './sharing';
import { useShareVersion } from './use-share';

export function PhoneLinkedButton({ core, tabId, store = shareStoreFor(core) }: { core: Core; tabId: string; store?: ShareStore }) {
  useShareVersion(store);
  const c = chartOfTab(core, tabId)?.clientId ?? null;
  const config = store.config;
  if (!c || !config.enabled || !config.phoneFollow || !store.follow(c)?.link) return null;
  return (
    <button type="button" onClick={() => core.overlays.openDialog({ kind: FOLLOW_PHONE_DIALOG })}>
      {core.t('share.phone.linked')}
    </button>
  );
}
