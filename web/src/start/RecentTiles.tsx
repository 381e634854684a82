// Recent charts as tiles: the strip on the home page, the full list, and the
// actions on each (open, find a missing file, pin, remove with Undo).
import { Grid3x3, MoreHorizontal, Pin } from 'lucide-react';
import { useEffect, useState, useSyncExternalStore, type MouseEvent } from 'react';
import type { Core } from '../core-record/core';
import { isCraft } from '../core/crafts';
import type { RecentEntry } from '../documents';
import type { MenuItem, ResolvedMenuEntry } from '../menus/types';
import { craftShortKey } from './start-blank';
import { clearRecents, removeRecent } from './recent-actions';

export const STRIP_TILES = 5;

function useRecents(core: Core): readonly RecentEntry[] {
  return useSyncExternalStore(
    (l) => core.recents.subscribe(l),
    () => core.recents.list(),
  );
}

/** Which of the listed files are gone; checked each time the list is shown or changes. */
function useMissing(core: Core, entries: readonly RecentEntry[]): ReadonlySet<string> {
  const [missing, setMissing] = useState<ReadonlySet<string>>(new Set());
  const key = entries.map((e) => e.path).join('\n');
  useEffect(() => {
    let live = true;
    void Promise.all(
      entries.map((e) =>
        core.services.files
          .stat(e.path)
          .then((info) => (info ? null : e.path))
          .catch(() => null),
      ),
    ).then((gone) => {
      if (live) setMissing(new Set(gone.filter((p): p is string => p !== null)));
    });
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [core, key]);
  return missing;
}

/** "{craft} · {cols} × {rows} {cellsPlural}" */
export function recentMeta(core: Pick<Core, 't'>, entry: RecentEntry): string {
  const { t } = core;
  const craft = isCraft(entry.craft) ? entry.craft : 'graphghan';
  return t('start.recent.metaCells', {
    craft: t(craftShortKey(craft)),
    cols: entry.cols,
    rows: entry.rows,
    cellsPlural: t(entry.garment ? 'noun.cellsPlural.garment' : `noun.cellsPlural.${craft}`),
  });
}

function menuItem(id: string, label: string, onSelect: () => void, disabled = false): MenuItem {
  return { type: 'item', id, label, mnemonicIndex: -1, shortcut: null, shortcutSpoken: null, disabled, reason: null, onSelect };
}

interface TileProps {
  core: Core;
  tabId: string;
  entry: RecentEntry;
  missing: boolean;
}

function RecentTile({ core, tabId, entry, missing }: TileProps) {
  const { t } = core;
  const open = () => {
    if (missing) void core.documents.openWithPicker(tabId);
    else void core.documents.openPath(entry.path, { source: 'recent' });
  };
  const remove = () => removeRecent(core, entry.path);
  const showMenu = (x: number, y: number, returnFocus: HTMLElement | null) => {
    const entries: ResolvedMenuEntry[] = [menuItem('open', t('start.recent.open'), open, missing)];
    if (!missing) entries.push(menuItem('showInFolder', t('start.recent.showInFolder'), () => void core.services.files.reveal(entry.path).catch(() => undefined)));
    entries.push(
      menuItem(entry.pinned ? 'unpin' : 'pin', t(entry.pinned ? 'start.recent.unpin' : 'start.recent.pin'), () => core.recents.pin(entry.path, !entry.pinned)),
      { type: 'separator', id: 'sep' },
      menuItem('remove', t('start.recent.remove'), remove),
    );
    core.overlays.showContextMenu({ x, y, entries, label: entry.name, returnFocus });
  };
  const onContextMenu = (e: MouseEvent) => {
    e.preventDefault();
    showMenu(e.clientX, e.clientY, e.currentTarget as HTMLElement);
  };
  const onMore = (e: MouseEvent<HTMLButtonElement>) => {
    const r = e.currentTarget.getBoundingClientRect();
    showMenu(r.left, r.bottom, e.currentTarget);
  };
  const progress = typeof entry.progress === 'number' ? Math.round(entry.progress * 100) : null;
  return (
    <li className="ql-recent-tile" data-missing={missing || undefined} onContextMenu={onContextMenu}>
      <button type="button" className="ql-recent-tile__open" onClick={open}>
        <span className="ql-recent-tile__thumb">{entry.thumb ? <img src={entry.thumb} alt="" /> : <Grid3x3 aria-hidden="true" />}</span>
        <span className="ql-recent-tile__name">
          {entry.pinned && <Pin aria-label={t('start.recent.pinned')} className="ql-recent-tile__pin" />}
          {entry.name}
        </span>
        <span className="ql-recent-tile__meta">{recentMeta(core, entry)}</span>
        {progress !== null && <span className="ql-recent-tile__done">{t('start.recent.done', { percent: progress })}</span>}
        {missing && <span className="ql-recent-tile__missing">{t('start.recent.missing')}</span>}
      </button>
      {missing && (
        <span className="ql-recent-tile__fix">
          <button type="button" className="ql-button" onClick={() => void core.documents.openWithPicker(tabId)}>
            {t('start.recent.findIt')}
          </button>
          <button type="button" className="ql-button" onClick={remove}>
            {t('start.recent.remove')}
          </button>
        </span>
      )}
      <button type="button" className="ql-recent-tile__more" aria-label={t('start.recent.more', { name: entry.name })} onClick={onMore}>
        <MoreHorizontal aria-hidden="true" />
      </button>
    </li>
  );
}

function Tiles({ core, tabId, entries }: { core: Core; tabId: string; entries: readonly RecentEntry[] }) {
  const missing = useMissing(core, entries);
  return (
    <ul className="ql-recent-tiles">
      {entries.map((e) => (
        <RecentTile key={e.path} core={core} tabId={tabId} entry={e} missing={missing.has(e.path)} />
      ))}
    </ul>
  );
}

function ClearButton({ core, disabled }: { core: Core; disabled: boolean }) {
  return (
    <button type="button" className="ql-button" title={core.t('start.recent.clearHint')} disabled={disabled} onClick={() => clearRecents(core)}>
      {core.t('start.recent.clear')}
    </button>
  );
}

export function RecentStrip({ core, tabId, onSeeAll }: { core: Core; tabId: string; onSeeAll(): void }) {
  const { t } = core;
  const entries = useRecents(core);
  return (
    <section className="ql-recent-strip" aria-labelledby={`${tabId}-recent-heading`}>
      <div className="ql-recent-strip__head">
        <h2 id={`${tabId}-recent-heading`}>{t('start.home.recent')}</h2>
        <span className="ql-recent-strip__actions">
          <ClearButton core={core} disabled={entries.length === 0} />
          <button type="button" className="ql-button" onClick={onSeeAll}>
            {t('start.seeAll')}
          </button>
        </span>
      </div>
      {entries.length ? (
        <Tiles core={core} tabId={tabId} entries={entries.slice(0, STRIP_TILES)} />
      ) : (
        <p className="ql-recent-strip__empty">{t('start.recent.emptySlot')}</p>
      )}
    </section>
  );
}

export function RecentGrid({ core, tabId }: { core: Core; tabId: string }) {
  const entries = useRecents(core);
  return (
    <section className="ql-recent-grid">
      <div className="ql-recent-strip__actions">
        <ClearButton core={core} disabled={entries.length === 0} />
      </div>
      {entries.length ? <Tiles core={core} tabId={tabId} entries={entries} /> : <p className="ql-recent-strip__empty">{core.t('start.recent.emptySlot')}</p>}
    </section>
  );
}

export const CONTINUE_TILES = 4;

export interface ContinueBlockProps {
  core: Core;
  tabId: string;
  recoveredCount: number;
  onRecovered?: () => void;
}

/**
 * "Pick up where you left off": offered in a tab that was meant for a chart
 * but holds none, so the next chart is one click away.
 */
export function ContinueBlock({ core, tabId, recoveredCount, onRecovered }: ContinueBlockProps) {
  const { t } = core;
  const entries = useRecents(core);
  const [all, setAll] = useState(false);
  const more = entries.length > CONTINUE_TILES;
  const seeAll = () => {
    if (more) setAll((on) => !on);
    else void core.documents.openWithPicker(tabId);
  };
  return (
    <section className="ql-continue" aria-labelledby={`${tabId}-continue-heading`}>
      <h2 id={`${tabId}-continue-heading`}>{t('start.continue')}</h2>
      {entries.length > 0 && <Tiles core={core} tabId={tabId} entries={all ? entries : entries.slice(0, CONTINUE_TILES)} />}
      <span className="ql-recent-strip__actions">
        {recoveredCount > 0 && onRecovered && (
          <button type="button" className="ql-button" onClick={onRecovered}>
            {t('start.continue.recovered', { count: recoveredCount })}
          </button>
        )}
        <button type="button" className="ql-button" aria-expanded={more ? all : undefined} onClick={seeAll}>
          {t(more && all ? 'start.recent.showFewer' : 'start.seeAll')}
        </button>
      </span>
    </section>
  );
}
