// Customising the chart's right-click menus: a working copy of the three
// lists, reordered by dragging or by buttons; Done writes the settings.
import { useRef, useState } from 'react';
import { ArrowDown, ArrowUp, GripVertical, Plus, X } from 'lucide-react';
import { useCore } from '../core-record/core-context';
import { commandView, currentMode, isCommandShown } from '../commands';
import { DialogFrame, type DialogViewProps } from '../overlays';
import { CHART_MENU_ACTIONS, CHART_MENU_DEFAULTS, CHART_MENU_SETTING, chartMenuAction, type ChartMenuKind } from './chart-menus';

const KINDS: readonly ChartMenuKind[] = ['selection', 'piece', 'text'];

/** The place a dragged row moves to: how many other rows' centres lie above the pointer. */
export function dropIndex(otherCentres: readonly number[], pointerY: number): number {
  return otherCentres.filter((c) => c < pointerY).length;
}

export function moveItem<T>(list: readonly T[], from: number, to: number): T[] {
  const next = [...list];
  const [item] = next.splice(from, 1);
  next.splice(Math.max(0, Math.min(to, next.length)), 0, item);
  return next;
}

export function SelectionMenuDialog({ close }: DialogViewProps) {
  const core = useCore();
  const { t } = core;
  const [tab, setTab] = useState<ChartMenuKind>('selection');
  const [lists, setLists] = useState<Record<ChartMenuKind, string[]>>(() => {
    const s = core.settings.get();
    return { selection: [...s.selectionMenu], piece: [...s.pieceMenu], text: [...s.textMenu] };
  });
  const rowRefs = useRef<(HTMLLIElement | null)[]>([]);
  const drag = useRef<{ index: number; pointerId: number } | null>(null);
  const list = lists[tab];
  const setList = (next: string[]) => setLists((all) => ({ ...all, [tab]: next }));

  const rowInfo = (id: string) => {
    const action = chartMenuAction(tab, id)!;
    const record = action.command ? core.registry.get(action.command) : undefined;
    const view = record ? commandView(record, t, core.platform) : null;
    const here = !action.command || (!!record && isCommandShown(record, 'context') && !(record.advanced && currentMode(core) === 'simple'));
    return { label: t(action.labelKey), shortcut: view?.shortcut ?? null, here };
  };

  const onDragMove = (e: React.PointerEvent) => {
    const d = drag.current;
    if (!d || e.pointerId !== d.pointerId) return;
    const centres = rowRefs.current
      .slice(0, list.length)
      .map((el, i) => (i === d.index || !el ? null : el.getBoundingClientRect()))
      .filter((r): r is DOMRect => r !== null)
      .map((r) => r.top + r.height / 2);
    const to = dropIndex(centres, e.clientY);
    if (to !== d.index) {
      setList(moveItem(list, d.index, to));
      d.index = to;
    }
  };

  const others = CHART_MENU_ACTIONS[tab].filter((action) => !list.includes(action.id));
  return (
    <DialogFrame
      kind="selectionMenu"
      title={t('selectionMenu.dialog.title')}
      onClose={close}
      startButtons={
        <button type="button" className="ql-button" onClick={() => setList([...CHART_MENU_DEFAULTS[tab]])}>
          {t('selectionMenu.dialog.reset')}
        </button>
      }
      buttons={
        <>
          <button type="button" className="ql-button" onClick={close}>
            {t('action.cancel')}
          </button>
          <button
            type="button"
            className="ql-button ql-button--primary"
            onClick={() => {
              core.settings.update((s) => ({ ...s, selectionMenu: lists.selection, pieceMenu: lists.piece, textMenu: lists.text }));
              close();
            }}
          >
            {t('action.done')}
          </button>
        </>
      }
    >
      <div role="tablist" className="ql-tabs" data-keys="local">
        {KINDS.map((kind) => (
          <button
            key={kind}
            type="button"
            role="tab"
            id={`ql-selmenu-tab-${kind}`}
            aria-selected={tab === kind}
            aria-controls="ql-selmenu-panel"
            tabIndex={tab === kind ? 0 : -1}
            data-autofocus={tab === kind ? '' : undefined}
            className="ql-tabs__tab"
            onClick={() => setTab(kind)}
            onKeyDown={(e) => {
              const step = e.key === 'ArrowRight' ? 1 : e.key === 'ArrowLeft' ? -1 : 0;
              if (!step) return;
              e.preventDefault();
              const next = KINDS[(KINDS.indexOf(kind) + step + KINDS.length) % KINDS.length];
              setTab(next);
              document.getElementById(`ql-selmenu-tab-${next}`)?.focus();
            }}
          >
            {t(`selectionMenu.dialog.tab.${kind}`)}
          </button>
        ))}
      </div>
      <div role="tabpanel" id="ql-selmenu-panel" aria-labelledby={`ql-selmenu-tab-${tab}`}>
        <ul className="ql-selmenu__list" onPointerMove={onDragMove} onPointerUp={() => (drag.current = null)}>
          {list.map((id, index) => {
            const info = rowInfo(id);
            return (
              <li
                key={id}
                ref={(el) => {
                  rowRefs.current[index] = el;
                }}
                className="ql-selmenu__row"
                data-action={id}
              >
                <span
                  className="ql-selmenu__grip"
                  aria-label={t('selectionMenu.dialog.drag', { name: info.label })}
                  role="img"
                  onPointerDown={(e) => {
                    drag.current = { index, pointerId: e.pointerId };
                    (e.currentTarget.parentElement?.parentElement as HTMLElement | null)?.setPointerCapture?.(e.pointerId);
                  }}
                >
                  <GripVertical size={14} aria-hidden="true" />
                </span>
                <span className="ql-selmenu__label">{info.label}</span>
                {!info.here && <span className="ql-selmenu__note">{t('selectionMenu.dialog.notHere')}</span>}
                {info.shortcut && <kbd className="ql-selmenu__key">{info.shortcut}</kbd>}
                <button type="button" className="ql-icon-button" disabled={index === 0} aria-label={t('selectionMenu.dialog.moveUp', { name: info.label })} onClick={() => setList(moveItem(list, index, index - 1))}>
                  <ArrowUp size={14} aria-hidden="true" />
                </button>
                <button type="button" className="ql-icon-button" disabled={index === list.length - 1} aria-label={t('selectionMenu.dialog.moveDown', { name: info.label })} onClick={() => setList(moveItem(list, index, index + 1))}>
                  <ArrowDown size={14} aria-hidden="true" />
                </button>
                <button type="button" className="ql-icon-button" aria-label={t('selectionMenu.dialog.remove', { name: info.label })} onClick={() => setList(list.filter((x) => x !== id))}>
                  <X size={14} aria-hidden="true" />
                </button>
              </li>
            );
          })}
          <li className="ql-selmenu__row ql-selmenu__row--fixed">
            <span className="ql-selmenu__label">{t('selectionMenu.customize')}</span>
            <span className="ql-selmenu__note">{t('selectionMenu.dialog.alwaysLast')}</span>
          </li>
        </ul>
        {others.length > 0 && (
          <>
            <h3 className="ql-selmenu__others">{t('selectionMenu.dialog.others')}</h3>
            <ul className="ql-selmenu__list">
              {others.map((action) => (
                <li key={action.id} className="ql-selmenu__row">
                  <span className="ql-selmenu__label">{t(action.labelKey)}</span>
                  <button type="button" className="ql-icon-button" aria-label={t('selectionMenu.dialog.add', { name: t(action.labelKey) })} onClick={() => setList([...list, action.id])}>
                    <Plus size={14} aria-hidden="true" />
                  </button>
                </li>
              ))}
            </ul>
          </>
        )}
      </div>
    </DialogFrame>
  );
}
