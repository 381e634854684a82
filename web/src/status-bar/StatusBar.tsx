// The status bar at the foot of a chart view: what the editor reports for
// this tab, the finished size, the save state and the zoom, each item only
// when it applies.
import { useEffect, useState, type MouseEvent, type ReactElement } from 'react';
import type { Core } from '../core-record/core';
import { useStore } from '../core-record/core-context';
import type { Pattern } from '../core';
import type { MenuSourceEntry } from '../menus';
import { openContextMenu } from '../menus/context-binding';
import { useCommand } from '../tabs/use-command';
import { finishedSize } from './finished-size';
import { SAVING_CHECK_MS, statusSave, type SaveFacts } from './save-state';
import { ListeningButton } from '../voice-ui';
import { micRegistryFor } from '../voice-ui/app-services';
import { PhoneLinkedButton } from '../share-ui';
import './status-bar.css';

export interface StatusBarProps {
  core: Core;
  tabId: string;
  tab: SaveFacts;
  pattern: Pick<Pattern, 'craft' | 'grid' | 'gauge' | 'fabric'> | null;
  /** Moves focus to the first button of the tab's notice area. */
  onFix?: () => void;
  now?: () => number;
}

function clock(at: number): string {
  return new Date(at).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
}

/** While a save runs, look again every 250 ms whether it has run long enough to show. */
function useSavingClock(saving: boolean, now: () => number): number {
  const [time, setTime] = useState(now);
  useEffect(() => {
    if (!saving) return;
    setTime(now());
    const timer = setInterval(() => setTime(now()), SAVING_CHECK_MS);
    return () => clearInterval(timer);
  }, [saving, now]);
  return saving ? time : now();
}

function openMenu(core: Core, e: MouseEvent<HTMLButtonElement>, entries: MenuSourceEntry[], label: string) {
  const rect = e.currentTarget.getBoundingClientRect();
  openContextMenu(core, entries, { x: rect.left, y: rect.top }, label, e.currentTarget);
}

const ZOOM_ENTRIES: MenuSourceEntry[] = ['view.zoomIn', 'view.zoomOut', 'view.zoomFit', 'view.zoom100'].map((id) => ({ kind: 'command', id }));

export function StatusBar({ core, tabId, tab, pattern, onFix, now = Date.now }: StatusBarProps) {
  const all = useStore(core.status);
  const settings = useStore(core.settings);
  const { layout } = useStore(core.layout);
  const status = all.get(tabId) ?? null;
  const t = core.t;
  const saveTime = useSavingClock(tab.save.state === 'saving', now);
  const save = statusSave(tab, saveTime);
  const mirrorOff = useCommand(core, 'tool.mirrorOff');
  const spotlightOff = useCommand(core, 'view.spotlight');
  const compact = layout === 'compact';
  const size = layout === 'regular' && pattern ? finishedSize(pattern, settings.editor.units) : null;
  const items: ReactElement[] = [];

  if (status?.finishedLook) items.push(<span key="look">{t('status.finishedLook')}</span>);
  if (status?.cursor)
    items.push(
      <span key="pos">
        {t(layout === 'regular' ? 'status.position' : 'status.position.compact', { row: status.cursor.row + 1, col: status.cursor.col + 1 })}
      </span>,
    );
  if (status && !compact) {
    const tool = t(`tool.${status.toolId}.name`);
    items.push(<span key="tool">{status.layerName ? t('layers.status.on', { tool, name: status.layerName }) : tool}</span>);
  }
  if (status?.hiddenLayers) {
    const label = t('layers.status.hidden', { count: status.hiddenLayers });
    items.push(
      <button
        key="hidden"
        type="button"
        aria-haspopup="menu"
        onClick={(e) =>
          openMenu(core, e, [
            { kind: 'command', id: 'layers.showAll' },
            { kind: 'command', id: 'view.inspector', labelKey: 'layers.status.showWhich' },
          ], label)
        }
      >
        {label}
      </button>,
    );
  }
  if (size) items.push(<span key="size">{t('chart.size.finished', { width: size.width, height: size.height, unit: t(`status.unit.${size.unit}`) })}</span>);
  if (status && !compact && status.blockPx > 0 && status.blockPx < 2)
    items.push(<span key="px">{t('status.blockPx', { cell: t('status.cell'), px: Math.round(status.blockPx * 10) / 10 })}</span>);
  if (status?.mirror)
    items.push(
      <span key="mirror" className="ql-status__pair">
        {t('status.mirror', { axis: status.mirror })}
        <button type="button" disabled={mirrorOff ? !mirrorOff.enabled : true} onClick={() => void core.registry.execute('tool.mirrorOff')}>
          {t('status.mirror.off')}
        </button>
      </span>,
    );
  if (status?.spotlight)
    items.push(
      <span key="spot" className="ql-status__pair">
        {t('status.spotlight', { name: status.spotlight.colorName, count: status.spotlight.joins })}
        <button type="button" disabled={spotlightOff ? !spotlightOff.enabled : true} onClick={() => void core.registry.execute('view.spotlight')}>
          {t('status.spotlight.off')}
        </button>
      </span>,
    );
  // While any microphone is open: one click closes every one.
  items.push(<ListeningButton key="listening" mics={micRegistryFor(core)} t={t} />);
  items.push(<PhoneLinkedButton key="phone" core={core} tabId={tabId} />);
  items.push(
    <span key="save" className="ql-status__pair" data-save={save.kind} title={save.kind === 'saved' && save.at !== null ? t('save.savedAt', { time: clock(save.at) }) : undefined}>
      {save.kind === 'failed' ? (
        <>
          {t('save.failed')}
          <button type="button" onClick={onFix}>{t('save.fix')}</button>
        </>
      ) : save.kind === 'readOnly' ? (
        t('cp.disabled.readOnly')
      ) : save.kind === 'saving' ? (
        t('save.saving')
      ) : save.kind === 'unsavedNew' ? (
        t('save.unsaved.new')
      ) : save.kind === 'unsavedChanged' ? (
        t('save.unsaved.changed')
      ) : (
        t('save.saved')
      )}
    </span>,
  );
  if (status && !compact) {
    const label = t('zoom.percent', { percent: Math.round(status.zoomPercent) });
    items.push(
      <button key="zoom" type="button" aria-haspopup="menu" aria-label={t('status.zoom', { percent: Math.round(status.zoomPercent) })} onClick={(e) => openMenu(core, e, ZOOM_ENTRIES, label)}>
        {label}
      </button>,
    );
  }
  return (
    <footer className="ql-status" data-region="status" role="group" aria-label={t('status.label')}>
      {items}
    </footer>
  );
}
