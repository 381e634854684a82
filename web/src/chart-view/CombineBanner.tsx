// The offer shown in a tab of one saved garment piece: make one garment file
// of the pieces saved apart. Either answer puts it away for that garment until
// the app restarts.
import { useState } from 'react';
import type { Core } from '../core-record/core';
import { useStore } from '../core-record/core-context';
import type { GarmentSetRef } from '../garment/scene';
import { findSeparateSets } from '../pattern-maker/combine';
import { combineAndTell, combineSourcesOf } from '../pattern-maker/combine-run';

export function CombineBanner({ core, set }: { core: Core; set: GarmentSetRef }) {
  const dismissed = useStore(core.overlays).combineDismissed.includes(set.key);
  const [busy, setBusy] = useState(false);
  if (dismissed) return null;
  const t = core.t;
  const combine = async () => {
    if (busy) return;
    setBusy(true);
    core.overlays.dismissCombine(set.key);
    try {
      const [first] = await findSeparateSets(combineSourcesOf(core), set);
      if (!first) core.overlays.showToast({ message: t('pm.combine.noneFound') });
      else await combineAndTell(core, first);
    } catch {
      core.overlays.showToast({ message: t('pm.combine.failed'), kind: 'error' });
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="ql-chart-view__banner" data-tone="info" role="region" aria-label={t('pm.combine.banner.title')}>
      <div className="ql-chart-view__banner-text">
        <strong>{t('pm.combine.banner.title')}</strong>
        <span>{t('pm.combine.banner.body')}</span>
      </div>
      <div className="ql-chart-view__banner-actions">
        <button type="button" className="ql-button" disabled={busy} onClick={() => void combine()}>{t('pm.combine.banner.combine')}</button>
        <button type="button" className="ql-button" onClick={() => core.overlays.dismissCombine(set.key)}>{t('pm.combine.banner.notNow')}</button>
      </div>
    </div>
  );
}
