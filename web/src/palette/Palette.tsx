// The command palette: a search box over everything a user can do by name.
import { useEffect, useId, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { Search } from 'lucide-react';
import { useCore, useStore } from '../core-record/core-context';
import { chartPaletteEntries } from '../documents';
import { newProjectEntries, useTemplatePaletteEntries } from '../start';
import { searchAddress } from '../help';
import { restoreFocus } from '../overlays';
import { buildCandidates, helpSearchEntry, recordUse } from './candidates';
import { emptyView, rankEntries, type PaletteEntry, type PaletteGroup } from './rank';
import './palette.css';

const GROUP_KEYS: Readonly<Record<PaletteGroup, string>> = {
  context: 'cp.group.context',
  recent: 'cp.group.recent',
  suggested: 'cp.group.suggested',
  commands: 'cp.group.commands',
  tools: 'cp.group.tools',
  files: 'cp.group.files',
  new: 'cp.group.new',
  settings: 'cp.group.settings',
  help: 'cp.group.help',
};

export interface PaletteProps {
  /** The active chart has a selection; false until charts exist. */
  hasSelection?: () => boolean;
  now?: () => number;
}

export function Palette({ hasSelection = () => false, now = Date.now }: PaletteProps) {
  const core = useCore();
  const settings = useStore(core.settings);
  const registryVersion = useSyncExternalStore((l) => core.registry.subscribe(l), () => core.registry.version);
  const configVersion = useSyncExternalStore((l) => core.remoteConfig.subscribe(l), () => core.remoteConfig.getSnapshot());
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(0);
  const inputRef = useRef<HTMLInputElement | null>(null);
  const listRef = useRef<HTMLDivElement | null>(null);
  const panelRef = useRef<HTMLDivElement | null>(null);
  const listId = useId();

  // Keys belong to the palette while it is open; focus comes back when it closes.
  useEffect(() => {
    const had = document.activeElement;
    const resume = core.dispatcher.suspend();
    (core.coarsePointer ? listRef.current : inputRef.current)?.focus({ preventScroll: true });
    const onDown = (e: PointerEvent) => {
      if (panelRef.current && e.target instanceof Node && !panelRef.current.contains(e.target)) core.overlays.setPalette(false);
    };
    document.addEventListener('pointerdown', onDown, true);
    return () => {
      document.removeEventListener('pointerdown', onDown, true);
      resume();
      restoreFocus(had);
    };
  }, [core]);

  // Open charts and recent charts come from the document manager and the recent list.
  const openTabs = useSyncExternalStore(core.documents.subscribe, core.documents.getSnapshot);
  const recentCharts = useSyncExternalStore(
    (l) => core.recents.subscribe(l),
    () => core.recents.list(),
  );
  const chartEntries = useMemo(
    () =>
      chartPaletteEntries(core.documents, core.recents, core.t).map(
        (e): PaletteEntry => ({ ...e, enabled: true, run: () => void e.run() }),
      ),
    [core, openTabs, recentCharts],
  );
  const shellCandidates = useMemo(
    () =>
      buildCandidates({
        registry: core.registry,
        overlays: core.overlays,
        settings: core.settings,
        t: core.t,
        platform: core.platform,
        openUrl: (url) => core.services.shell.openUrl(url),
        hasSelection,
      }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [core, registryVersion, configVersion, settings.mode, settings.appearance, settings.editor],
  );
  const templateEntries = useTemplatePaletteEntries(core);
  const newEntries = useMemo(
    () => [...newProjectEntries(core), ...templateEntries].map((e): PaletteEntry => ({ ...e, enabled: true, icon: 'file-plus' })),
    [core, templateEntries],
  );
  const candidates = useMemo(() => [...shellCandidates, ...chartEntries, ...newEntries], [shellCandidates, chartEntries, newEntries]);

  const rows: PaletteEntry[] = useMemo(() => {
    if (!query.trim()) return emptyView(candidates, settings.palette.recent);
    const ranked = rankEntries(candidates, query, settings.palette.usage, now()).map((r) => r.entry);
    return ranked.length ? ranked : [helpSearchEntry(query, { t: core.t, openUrl: (url) => core.services.shell.openUrl(url), overlays: core.overlays }, searchAddress)];
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [candidates, query, settings.palette]);
  const noMatch = query.trim() !== '' && rows.length === 1 && rows[0].id === 'help:search';

  useEffect(() => {
    listRef.current?.querySelector('[aria-selected="true"]')?.scrollIntoView?.({ block: 'nearest' });
  }, [active, rows]);

  const runRow = (index: number, keepOpen: boolean) => {
    const entry = rows[index];
    if (!entry || !entry.enabled) return;
    core.settings.update((s) => recordUse(s, entry.id, now()));
    if (keepOpen && entry.command && entry.id.startsWith('color')) {
      entry.run();
      return;
    }
    core.overlays.setPalette(false);
    entry.run();
  };

  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.nativeEvent.isComposing) return;
    const stop = () => {
      e.preventDefault();
      e.stopPropagation();
    };
    if (e.key === 'ArrowDown') return stop(), setActive((a) => Math.min(rows.length - 1, a + 1));
    if (e.key === 'ArrowUp') return stop(), setActive((a) => Math.max(0, a - 1));
    if (e.key === 'Escape') return stop(), core.overlays.setPalette(false);
    if (e.key === 'Enter') {
      stop();
      const primary = core.platform === 'macos' ? e.metaKey && !e.ctrlKey : e.ctrlKey && !e.metaKey;
      runRow(active, primary);
      return;
    }
    if (e.key === 'Tab') {
      stop();
      // The first row of the next group, wrapping to the top.
      const group = rows[active]?.group;
      const next = rows.findIndex((r, i) => i > active && r.group !== group);
      setActive(next < 0 ? 0 : next);
    }
  };

  const optionId = (i: number) => `${listId}-o${i}`;
  return (
    <div className="ql-palette-layer">
      <div ref={panelRef} className="ql-palette" role="dialog" aria-modal="true" aria-label={core.t('cp.label')} data-keys="local" onKeyDown={onKeyDown}>
        <div className="ql-palette__search">
          <Search size={16} aria-hidden="true" />
          <input
            ref={inputRef}
            className="ql-palette__input"
            type="text"
            role="combobox"
            aria-expanded="true"
            aria-controls={listId}
            aria-autocomplete="list"
            aria-activedescendant={rows.length ? optionId(active) : undefined}
            aria-label={core.t('cp.search')}
            placeholder={core.t('topbar.search.placeholder')}
            value={query}
            spellCheck={false}
            onChange={(e) => {
              setQuery(e.target.value);
              setActive(0);
            }}
          />
        </div>
        {!query.trim() && <p className="ql-palette__hint">{core.t('cp.hint')}</p>}
        {noMatch && (
          <div className="ql-palette__empty">
            <p className="ql-palette__empty-title">{core.t('cp.empty.title', { query: query.trim() })}</p>
            <p className="ql-palette__empty-body">{core.t('cp.empty.body')}</p>
          </div>
        )}
        <div ref={listRef} id={listId} role="listbox" aria-label={core.t('cp.label')} className="ql-palette__list" tabIndex={core.coarsePointer ? 0 : -1}>
          {rows.map((entry, i) => (
            <div key={`${entry.group}:${entry.id}`} role="presentation">
              {(i === 0 || rows[i - 1].group !== entry.group) && !noMatch && (
                <div className="ql-palette__group" role="presentation">
                  {core.t(GROUP_KEYS[entry.group])}
                </div>
              )}
              <div
                id={optionId(i)}
                role="option"
                aria-selected={i === active}
                aria-disabled={!entry.enabled || undefined}
                className={`ql-palette__row${i === active ? ' ql-palette__row--active' : ''}`}
                data-entry={entry.id}
                onPointerMove={() => setActive(i)}
                onClick={() => runRow(i, false)}
              >
                <span className="ql-palette__label">{entry.label}</span>
                {!entry.enabled && entry.reason && <span className="ql-palette__reason">{entry.reason}</span>}
                {entry.tags?.map((tag) => (
                  <span key={tag} className="ql-palette__tag">
                    {tag}
                  </span>
                ))}
                {entry.caption && <span className="ql-palette__caption">{entry.caption}</span>}
                {entry.shortcut && <kbd className="ql-palette__key">{entry.shortcut}</kbd>}
              </div>
            </div>
          ))}
        </div>
        <p className="ql-palette__footer">{core.t('cp.footer')}</p>
      </div>
    </div>
  );
}

