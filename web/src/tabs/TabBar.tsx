// The tab bar: one tab per open chart, PDF or start page with roving focus,
// inline renaming and a context menu; the new-tab button; the active chart's
// save indicator; and the search, mode, settings and side-panel buttons.
import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import type { Core } from '../core-record/core';
import { useStore } from '../core-record/core-context';
import { setMode } from '../commands';
import { openContextMenu, openMoreMenu } from '../menus/context-binding';
// The menus' own modules, not the area's front door, which would bring every menu dialog into the start.
import { APP_MENUS } from '../menus/app-menus';
import type { MenuSourceEntry } from '../menus/types';
import { effectiveMode } from '../settings';
import { stripMnemonic } from '../strings';
import type { TabBarDocuments, TabBarRecent, TabBarSnapshot, TabBarTab } from './contract';
import { hasUnsavedWork, renameTarget, rovingIndex, saveIndicatorOf } from './save-indicator';
import { useCommand } from './use-command';
import './tabs.css';

export interface TabBarProps {
  core: Core;
  snapshot: TabBarSnapshot;
  documents: TabBarDocuments;
  /** Whether files live in the browser's memory, where paths mean nothing to the user. */
  memoryFiles?: boolean;
  /** The craft of the active chart, for the effective mode. */
  activeCraft?: string | null;
  /** The recent charts, newest first, for the compact layout's tab menu. */
  recents?: readonly TabBarRecent[];
  openRecent?: (path: string) => void;
}

/** At most this many recent charts that are not open join the compact tab menu. */
export const SWITCHER_RECENTS = 5;

export function tabLabel(core: Core, tab: TabBarTab): string {
  return tab.kind === 'start' ? core.t('tabs.newPattern') : tab.name;
}

function tabTooltip(core: Core, tab: TabBarTab, memoryFiles: boolean): string {
  const label = tabLabel(core, tab);
  const head = hasUnsavedWork(tab) ? `${label} (${core.t('tabs.notSaved')})` : label;
  const path = tab.kind === 'start' || memoryFiles ? null : tab.path;
  return path ? `${head}\n${path}` : head;
}

function contextEntries(core: Core, tab: TabBarTab, snapshot: TabBarSnapshot, documents: TabBarDocuments): MenuSourceEntry[] {
  const entries: MenuSourceEntry[] = [];
  if (tab.kind === 'chart') {
    entries.push({ kind: 'command', id: 'file.rename' }, { kind: 'command', id: 'file.duplicate' }, { kind: 'command', id: 'file.showInFolder' }, { kind: 'separator' });
  } else if (tab.kind === 'pdf' && core.registry.get('file.showInFolder')) {
    entries.push({ kind: 'command', id: 'file.showInFolder' }, { kind: 'separator' });
  }
  entries.push(
    { kind: 'command', id: 'file.closeTab' },
    {
      kind: 'action',
      label: core.t('tabs.closeOthers'),
      disabled: snapshot.tabs.length < 2 || !documents.closeOthers,
      onSelect: () => void documents.closeOthers?.(tab.id),
    },
  );
  return entries;
}

function RenameField({ name, onDone }: { name: string; onDone: (name: string | null) => void }) {
  const ref = useRef<HTMLInputElement | null>(null);
  const done = useRef(false);
  useEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  const finish = (value: string | null) => {
    if (done.current) return;
    done.current = true;
    onDone(value);
  };
  return (
    <input
      ref={ref}
      className="ql-tab__rename"
      defaultValue={name}
      aria-label={name}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Enter') finish(renameTarget(name, e.currentTarget.value));
        else if (e.key === 'Escape') finish(null);
      }}
      onBlur={(e) => finish(renameTarget(name, e.currentTarget.value))}
    />
  );
}

function SaveIndicatorView({ core, tab }: { core: Core; tab: Extract<TabBarTab, { kind: 'chart' }> }) {
  const state = saveIndicatorOf(tab);
  const save = useCommand(core, 'file.save');
  const label = state === 'failed' ? core.t('saveIndicator.retry') : (save?.label ?? core.t('saveIndicator.save'));
  const disabled = state === 'saving' || tab.readOnly !== null || (save !== null && !save.enabled);
  return (
    <div className="ql-save-indicator" data-state={state}>
      <span className="ql-save-indicator__text" role="status" aria-live="polite">
        {core.t(`saveIndicator.${state}`)}
      </span>
      <button type="button" className="ql-button" disabled={disabled} onClick={() => void core.registry.execute('file.save')}>
        {label}
      </button>
    </div>
  );
}

function SearchButton({ core, iconOnly }: { core: Core; iconOnly: boolean }) {
  const palette = useCommand(core, 'app.commandPalette');
  const label = core.t('topbar.search.placeholder');
  if (iconOnly) {
    return (
      <button type="button" className="ql-button" aria-label={label} title={palette?.shortcut ? `${label} (${palette.shortcut})` : label} onClick={() => core.overlays.setPalette(true)}>
        ⌕
      </button>
    );
  }
  return (
    <button type="button" className="ql-tabbar__search" onClick={() => core.overlays.setPalette(true)} aria-label={label}>
      <span>{label}</span>
      {palette?.shortcut && <kbd>{palette.shortcut}</kbd>}
    </button>
  );
}

function SettingsButton({ core }: { core: Core }) {
  const settingsCmd = useCommand(core, 'app.settings');
  return (
    <button
      type="button"
      className="ql-button"
      aria-label={settingsCmd?.label ?? core.t('tabs.settings')}
      title={settingsCmd?.shortcut ? `${settingsCmd.label} (${settingsCmd.shortcut})` : undefined}
      onClick={() => void core.registry.execute('app.settings')}
    >
      ⚙
    </button>
  );
}

function Tools({ core, activeChart, activeCraft, medium }: { core: Core; activeChart: boolean; activeCraft: string | null; medium: boolean }) {
  const settings = useStore(core.settings);
  const inspector = useCommand(core, 'view.inspector');
  const mode = effectiveMode(settings, activeCraft);
  const setTo = (value: 'simple' | 'advanced') => setMode({ settings: core.settings, registry: core.registry }, value);
  return (
    <div className="ql-tabbar__tools">
      <SearchButton core={core} iconOnly={medium} />
      <div className="ql-tabbar__mode" role="group" aria-label={core.t('mode.label')}>
        {(['simple', 'advanced'] as const).map((value) => (
          <button key={value} type="button" aria-pressed={mode === value} onClick={() => setTo(value)}>
            {core.t(`mode.${value}`)}
          </button>
        ))}
      </div>
      <SettingsButton core={core} />
      {activeChart && inspector && (
        <button
          type="button"
          className="ql-button"
          aria-label={inspector.label}
          aria-pressed={inspector.checked === true}
          disabled={!inspector.enabled}
          title={inspector.shortcut ? `${inspector.label} (${inspector.shortcut})` : inspector.label}
          onClick={() => void core.registry.execute('view.inspector')}
        >
          ▤
        </button>
      )}
    </div>
  );
}

/** The compact tab menu: every tab (the active one checked), "New tab", then recent charts that are not open. */
export function switcherEntries(
  core: Core,
  snapshot: TabBarSnapshot,
  documents: TabBarDocuments,
  recents: readonly TabBarRecent[],
  openRecent?: (path: string) => void,
): MenuSourceEntry[] {
  const entries: MenuSourceEntry[] = snapshot.tabs.map((tab) => ({
    kind: 'action' as const,
    label: tabLabel(core, tab),
    checked: tab.id === snapshot.activeId,
    onSelect: () => documents.activate(tab.id),
  }));
  entries.push({ kind: 'separator' }, { kind: 'action', label: core.t('tabs.new'), onSelect: () => void documents.openNewPattern?.() });
  const open = new Set(snapshot.tabs.flatMap((t) => (t.kind === 'start' || !t.path ? [] : [t.path])));
  const closed = openRecent ? recents.filter((r) => !open.has(r.path)).slice(0, SWITCHER_RECENTS) : [];
  if (closed.length) entries.push({ kind: 'separator' });
  for (const r of closed) entries.push({ kind: 'action', label: r.name, detail: r.path, onSelect: () => openRecent?.(r.path) });
  return entries;
}

/** The compact "More" menu: every application menu, then the active tab's own entries. */
function moreEntries(core: Core, active: TabBarTab | null, snapshot: TabBarSnapshot, documents: TabBarDocuments): MenuSourceEntry[] {
  const entries: MenuSourceEntry[] = APP_MENUS.map((spec) => ({
    kind: 'submenu' as const,
    label: stripMnemonic(core.t(spec.labelKey)).text,
    entries: spec.items
      .filter((item) => !item.startsWith('['))
      .map((item): MenuSourceEntry => (item === '-' ? { kind: 'separator' } : { kind: 'command', id: item })),
  }));
  if (active) entries.push({ kind: 'separator' }, { kind: 'submenu', label: tabLabel(core, active), entries: contextEntries(core, active, snapshot, documents) });
  return entries;
}

function CompactTabBar({ core, snapshot, documents, recents = [], openRecent }: TabBarProps) {
  const active = snapshot.tabs.find((t) => t.id === snapshot.activeId) ?? null;
  const more = core.t('shell.moreButton');
  const switcher = core.t('tabs.switcher');
  return (
    <div className="ql-tabbar ql-tabbar--compact" data-region="tabs">
      <button type="button" className="ql-button" aria-haspopup="menu" onClick={(e) => openMoreMenu(core, e.currentTarget, moreEntries(core, active, snapshot, documents), more)}>
        {more}
      </button>
      <h1 className="ql-tabbar__heading">{active ? tabLabel(core, active) : ''}</h1>
      {active?.kind === 'chart' && <SaveIndicatorView core={core} tab={active} />}
      <div className="ql-tabbar__tools">
        <SearchButton core={core} iconOnly />
        <SettingsButton core={core} />
        <button
          type="button"
          className="ql-button"
          aria-haspopup="menu"
          onClick={(e) => openMoreMenu(core, e.currentTarget, switcherEntries(core, snapshot, documents, recents, openRecent), switcher)}
        >
          {switcher}
        </button>
      </div>
    </div>
  );
}

export function TabBar(props: TabBarProps) {
  const layout = useStore(props.core.layout).layout;
  if (layout === 'compact') return <CompactTabBar {...props} />;
  return <RegularTabBar {...props} medium={layout === 'medium'} />;
}

function RegularTabBar({ core, snapshot, documents, memoryFiles = false, activeCraft = null, medium }: TabBarProps & { medium: boolean }) {
  const overlays = useStore(core.overlays);
  const [renamingId, setRenamingId] = useState<string | null>(null);
  const tabRefs = useRef(new Map<string, HTMLElement>());
  const activeIndex = Math.max(0, snapshot.tabs.findIndex((t) => t.id === snapshot.activeId));
  const [focusIndex, setFocusIndex] = useState(activeIndex);
  useEffect(() => setFocusIndex(activeIndex), [activeIndex]);

  // The rename command asks through the overlays store.
  useEffect(() => {
    if (overlays.renamingTabId) setRenamingId(overlays.renamingTabId);
  }, [overlays.renamingTabId]);

  const startRename = (tab: TabBarTab) => {
    if (tab.kind === 'chart' && tab.readOnly === null && documents.rename) setRenamingId(tab.id);
  };
  // The tab comes back once the field is gone; the focus follows it there.
  const [refocusId, setRefocusId] = useState<string | null>(null);
  useEffect(() => {
    if (refocusId === null) return;
    tabRefs.current.get(refocusId)?.focus();
    setRefocusId(null);
  }, [refocusId]);
  const endRename = (tab: TabBarTab, name: string | null) => {
    setRenamingId(null);
    if (core.overlays.get().renamingTabId) core.overlays.setRenaming(null);
    if (name !== null) void documents.rename?.(tab.id, name);
    setRefocusId(tab.id);
  };

  const onKeyDown = (e: KeyboardEvent, index: number) => {
    const next = rovingIndex(e.key, index, snapshot.tabs.length);
    if (next === null) {
      if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        documents.activate(snapshot.tabs[index].id);
      }
      return;
    }
    e.preventDefault();
    setFocusIndex(next);
    tabRefs.current.get(snapshot.tabs[next].id)?.focus();
  };

  const onContextMenu = (e: MouseEvent, tab: TabBarTab) => {
    e.preventDefault();
    documents.activate(tab.id);
    openContextMenu(core, contextEntries(core, tab, snapshot, documents), { x: e.clientX, y: e.clientY }, tabLabel(core, tab), e.currentTarget as HTMLElement);
  };

  const active = snapshot.tabs.find((t) => t.id === snapshot.activeId) ?? null;
  return (
    <div className="ql-tabbar" data-region="tabs">
      <div className="ql-tabbar__list" role="tablist" aria-label={core.t('tabs.label')}>
        {snapshot.tabs.map((tab, index) => {
          const label = tabLabel(core, tab);
          const selected = tab.id === snapshot.activeId;
          const dirty = hasUnsavedWork(tab);
          return (
            <div key={tab.id} className="ql-tab" data-active={selected ? '' : undefined} title={tabTooltip(core, tab, memoryFiles)}>
              {renamingId === tab.id && tab.kind === 'chart' ? (
                <RenameField name={tab.name} onDone={(name) => endRename(tab, name)} />
              ) : (
                <div
                  ref={(el) => {
                    if (el) tabRefs.current.set(tab.id, el);
                    else tabRefs.current.delete(tab.id);
                  }}
                  role="tab"
                  id={`tab-${tab.id}`}
                  aria-selected={selected}
                  aria-controls={`panel-${tab.id}`}
                  tabIndex={index === focusIndex ? 0 : -1}
                  className="ql-tab__label"
                  onClick={() => documents.activate(tab.id)}
                  onDoubleClick={() => startRename(tab)}
                  onKeyDown={(e) => onKeyDown(e, index)}
                  onFocus={() => setFocusIndex(index)}
                  onContextMenu={(e) => onContextMenu(e, tab)}
                >
                  {dirty && (
                    <span className="ql-tab__dot" aria-hidden={false}>
                      <span className="ql-visually-hidden">{core.t('tabs.notSaved')}</span>
                    </span>
                  )}
                  {label}
                </div>
              )}
              <button type="button" className="ql-tab__close" tabIndex={-1} aria-label={core.t('tabs.close', { name: label })} onClick={() => void documents.closeTab(tab.id)}>
                ×
              </button>
            </div>
          );
        })}
      </div>
      <button type="button" className="ql-tabbar__new" aria-label={core.t('tabs.new')} title={core.t('tabs.new')} onClick={() => void documents.openNewPattern?.()}>
        +
      </button>
      {active?.kind === 'chart' && <SaveIndicatorView core={core} tab={active} />}
      <Tools core={core} activeChart={active?.kind === 'chart'} activeCraft={activeCraft} medium={medium} />
    </div>
  );
}
