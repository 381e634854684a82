/**
 * The layers section: one line while a simple chart has a single stitch layer,
 * else a head (count, active layer, add and layer menus) over the list, top
 * layer first. Rows take clicks, double clicks (rename), the context click,
 * drags that reorder, and the list's keys.
 */
import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent, type PointerEvent } from 'react';
import { firstNonZeroIndex, type ChartDocument, type Layer } from '../../core';
import type { MenuSourceEntry } from '../../menus';
import type { EditorController } from '../canvas/controller';
import {
  activeLayer, layerSettings, layersOf, makeIntoStitches, moveLayer, moveLayerTo, renameLayerTo, selectContentsRefusal, selectLayerContents, setActive,
  setSeeThrough, showOnly, toggleLocked, toggleVisible,
} from '../layer-ops';
import { LayerThumb } from './LayerThumb';
import { useDocumentRevision, useUiState } from '../react-bindings';
import { OutlineLayerActions } from './OutlinePanel';
import { isOutlineLayer } from '../tools/outline';
import { canEditGradient, openGradientLayer } from '../tools/gradient';

export interface LayersPanelProps {
  ctl: EditorController;
  run: (id: string, args?: Record<string, unknown>) => void;
  enabled: (id: string) => boolean;
  /** Fills the side panel's layers view (the list never folds there). */
  full?: boolean;
}

/** A touch press this long opens the layer menu; only then may the row be dragged. */
export const LONG_PRESS_MS = 500;

/** Where a row dragged by dy pixels lands, in list positions (top first); null under the drag threshold. */
export function rowDropIndex(from: number, dy: number, rowHeight: number, count: number, touch = false): number | null {
  if (!Number.isFinite(dy) || Math.abs(dy) <= (touch ? 8 : 6) || !(rowHeight > 0)) return null;
  const to = Math.max(0, Math.min(count - 1, from + Math.round(dy / rowHeight)));
  return to === from ? null : to;
}

function openMenu(ctl: EditorController, label: string, entries: MenuSourceEntry[], x: number, y: number, returnFocus: HTMLElement | null,
  run: LayersPanelProps['run'], enabled: LayersPanelProps['enabled']): void {
  if (ctl.props.showContextMenu) {
    ctl.props.showContextMenu({ x, y, label, entries, returnFocus });
    return;
  }
  const items = entries.flatMap((e, n) => {
    if (e.kind === 'command') return [{ id: `${e.id}#${n}`, label: ctl.t(e.labelKey ?? e.id, e.labelVars), disabled: !enabled(e.id), run: () => run(e.id, e.args) }];
    if (e.kind === 'action') return [{ id: `action#${n}`, label: e.label, disabled: e.disabled, ...(e.reason ? { reason: e.reason } : {}), run: e.onSelect }];
    return [];
  });
  ctl.store.set({ contextMenu: { x, y, label, items, returnFocus } });
}

/**
 * Which stitch layers hold a square, asked on every render. The answer is kept
 * per layer array and document revision, so renders between edits read
 * nothing; after an edit the square found last time is looked at first, and
 * only a layer that lost it (or never had one: an empty layer, as a whole-chart
 * paste or lift leaves) is read again, a word at a time.
 */
function useContentCheck(doc: ChartDocument): { has(cells: Uint16Array | undefined): boolean } {
  const found = useRef(new WeakMap<Uint16Array, { revision: number; at: number }>());
  return {
    has(cells) {
      if (!cells) return false;
      const revision = doc.revision;
      const seen = found.current.get(cells);
      if (seen?.revision === revision && (seen.at < 0 || cells[seen.at] !== 0)) return seen.at >= 0;
      const at = seen && seen.at >= 0 && cells[seen.at] !== 0 ? seen.at : firstNonZeroIndex(cells);
      found.current.set(cells, { revision, at });
      return at >= 0;
    },
  };
}

export function LayersPanel({ ctl, run, enabled, full = false }: LayersPanelProps) {
  useDocumentRevision(ctl.doc);
  const s = useUiState(ctl.store);
  const listRef = useRef<HTMLUListElement | null>(null);
  const drag = useRef<{ id: string; from: number; y: number; height: number; touch: boolean; armed: boolean } | null>(null);
  const pressTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const stopPress = () => {
    if (pressTimer.current !== null) clearTimeout(pressTimer.current);
    pressTimer.current = null;
  };
  useEffect(() => stopPress, []);
  const [dropAt, setDropAt] = useState<number | null>(null);
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const layers = [...layersOf(ctl)].reverse();
  const active = activeLayer(ctl);
  const contentSeen = useContentCheck(ctl.doc);

  useEffect(() => {
    if (s.layerRenaming) listRef.current?.querySelector<HTMLInputElement>('input.ql-layer__rename')?.select();
  }, [s.layerRenaming]);

  const layerMenu = (l: Layer, x: number, y: number, returnFocus: HTMLElement | null) => {
    setActive(ctl, l.id);
    const stack = layersOf(ctl);
    const at = stack.findIndex((x) => x.id === l.id);
    const cmd = (id: string, labelKey: string): MenuSourceEntry => ({ kind: 'command', id, labelKey, args: { layerId: l.id } });
    // Entries a layer cannot take stay in the menu, disabled, saying why.
    const act = (labelKey: string, onSelect: () => void, why: string | null = null, extra: Partial<Extract<MenuSourceEntry, { kind: 'action' }>> = {}): MenuSourceEntry => ({
      kind: 'action', label: t(labelKey), onSelect, disabled: why !== null, reason: why, ...extra,
    });
    const editing = ctl.canEdit() ? null : t(ctl.editBlockedReasonKey() ?? 'layers.why.cant');
    const isObject = l.kind === 'backstitch' || l.kind === 'fractional';
    const stitchLayers = stack.filter((x) => x.kind === 'stitch').length;
    const paintLayers = stack.filter((x) => (x.kind === 'stitch' || x.kind === 'text') && x.visible).length;
    const selectWhy = selectContentsRefusal(l);
    const entries: MenuSourceEntry[] = [
      act('layers.menu.rename', () => ctl.store.set({ layerRenaming: l.id }), editing),
      act('layers.menu.duplicate', () => run('layers.duplicate', { layerId: l.id }), editing ?? (isObject ? t('layers.why.ownLayer') : null)),
      act('layers.menu.up', () => moveLayer(ctl, l.id, 1), editing ?? (at === stack.length - 1 ? t('layers.why.top') : null)),
      act('layers.menu.down', () => moveLayer(ctl, l.id, -1), editing ?? (at === 0 ? t('layers.why.bottom') : null)),
      cmd('layers.mergeDown', 'layers.menu.mergeDown'),
      cmd('layers.transform', 'cmd.layers.transform'),
      act('layers.menu.selectContents', () => selectLayerContents(ctl, l.id), selectWhy && t(selectWhy)),
      act('layers.menu.showOnly', () => showOnly(ctl, l.id)),
      ...(l.kind === 'text'
        ? [cmd('text.editWords', 'layers.menu.changeWords'), act('layers.menu.makeStitches', () => makeIntoStitches(ctl, l.id), editing)]
        : []),
      ...(isOutlineLayer(ctl, l.id) ? [cmd('layers.editOutline', 'cmd.layers.editOutline'), cmd('layers.updateOutline', 'cmd.layers.updateOutline')] : []),
      ...(canEditGradient(ctl, l.id) ? [act('gradient.layer.edit', () => openGradientLayer(ctl, l.id), editing)] : []),
      { kind: 'separator' },
      act('layers.menu.delete', () => run('layers.delete', { layerId: l.id }), editing ?? (l.kind === 'stitch' && stitchLayers === 1 ? t('layers.why.lastLayer') : null), { danger: true }),
      act('layers.menu.mergeAll', () => run('layers.mergeAll'), editing ?? (paintLayers < 2 ? t('layers.why.onlyOne') : null)),
    ];
    openMenu(ctl, l.name, entries, x, y, returnFocus, run, enabled);
  };

  const addMenu = (x: number, y: number, returnFocus: HTMLElement | null) => {
    const entries: MenuSourceEntry[] = [
      { kind: 'command', id: 'layers.new', labelKey: 'layers.addDraw' },
      { kind: 'command', id: 'tool.text', labelKey: 'layers.addText' },
      { kind: 'command', id: 'layers.addPhoto', labelKey: 'layers.addPhoto' },
      // Object layers of cross stitch: choosing one picks the tool that draws them.
      ...(ctl.advanced && ctl.doc.pattern.craft === 'crossStitch'
        ? ([
            { kind: 'command', id: 'tool.backstitch', labelKey: 'layers.addBackstitch' },
            { kind: 'command', id: 'tool.fractional', labelKey: 'layers.addFractional' },
          ] satisfies MenuSourceEntry[])
        : []),
    ];
    openMenu(ctl, t('layers.addMenu'), entries, x, y, returnFocus, run, enabled);
  };

  // One stitch layer in simple mode: a single line.
  if (!ctl.advanced && layers.length <= 1 && !full) {
    return (
      <section className="ql-layers ql-layers--one" aria-label={t('layers.title')}>
        <span>{t('layers.title')}</span>
        <span className="ql-caption">{t('layers.oneLayer')}</span>
        <button type="button" disabled={!enabled('layers.new')} onClick={() => run('layers.new')}>{t('layers.add')}</button>
      </section>
    );
  }

  const summary = t('layers.summary', { count: layers.length, name: active?.name ?? '' });
  const folded = !full && s.layersCollapsed;

  // While a piece is being placed the section shrinks to one row that opens the layers view.
  if (!full && s.floating) {
    return (
      <section className="ql-layers ql-layers--one" aria-label={t('layers.title')}>
        <button type="button" onClick={() => ctl.store.set({ layersOpen: true, inspectorOpen: true, inspectorHidden: false })}>
          {t('layers.summaryRow', { summary })}
        </button>
      </section>
    );
  }

  const onListKey = (ev: KeyboardEvent<HTMLUListElement>) => {
    if (s.layerRenaming || !active) return;
    const at = layers.indexOf(active);
    const mod = ev.ctrlKey || ev.metaKey;
    let handled = true;
    if (ev.key === 'ArrowUp' && mod) moveLayer(ctl, active.id, 1);
    else if (ev.key === 'ArrowDown' && mod) moveLayer(ctl, active.id, -1);
    else if (ev.key === 'ArrowUp' && at > 0) setActive(ctl, layers[at - 1]!.id);
    else if (ev.key === 'ArrowDown' && at < layers.length - 1) setActive(ctl, layers[at + 1]!.id);
    else if (ev.key === ' ') toggleVisible(ctl, active.id);
    else if (ev.key === 'F2' || ev.key === 'Enter') ctl.store.set({ layerRenaming: active.id });
    else if (ev.key === 'Delete' || ev.key === 'Backspace') run('layers.delete', { layerId: active.id });
    else if (mod && ev.key.toLowerCase() === 'j') run('layers.duplicate', { layerId: active.id });
    else if (mod && ev.key.toLowerCase() === 'e') run('layers.mergeDown', { layerId: active.id });
    else if (ev.key === 'Escape' && drag.current) {
      drag.current = null;
      setDropAt(null);
    } else if (ev.key === 'ContextMenu' || (ev.key === 'F10' && ev.shiftKey)) {
      const row = listRef.current?.querySelector<HTMLElement>('[aria-selected="true"]');
      const box = row?.getBoundingClientRect();
      layerMenu(active, box?.left ?? 0, box?.bottom ?? 0, listRef.current);
    } else handled = false;
    if (handled) {
      ev.preventDefault();
      ev.stopPropagation();
    }
  };

  const startDrag = (ev: PointerEvent<HTMLLIElement>, l: Layer, at: number) => {
    if (ev.button !== 0 || s.layerRenaming) return;
    const touch = ev.pointerType === 'touch';
    stopPress();
    if (touch) {
      // A finger held still opens the menu; a finger that moves first is scrolling the list.
      const row = ev.currentTarget;
      const { clientX, clientY } = ev;
      pressTimer.current = setTimeout(() => {
        pressTimer.current = null;
        if (drag.current) drag.current.armed = true;
        layerMenu(l, clientX, clientY, row);
      }, LONG_PRESS_MS);
    }
    if (!ctl.canEdit()) return;
    drag.current = { id: l.id, from: at, y: ev.clientY, height: ev.currentTarget.getBoundingClientRect().height || 1, touch, armed: !touch };
  };
  const moveDrag = (ev: PointerEvent<HTMLLIElement>) => {
    const d = drag.current;
    if (pressTimer.current !== null && d && Math.abs(ev.clientY - d.y) > 8) {
      stopPress();
      drag.current = null;
      return;
    }
    if (!d || !d.armed || !(ev.buttons & 1)) return;
    setDropAt(rowDropIndex(d.from, ev.clientY - d.y, d.height, layers.length, d.touch));
  };
  const endDrag = (ev: PointerEvent<HTMLLIElement>) => {
    stopPress();
    const d = drag.current;
    drag.current = null;
    setDropAt(null);
    if (!d || !d.armed) return;
    const to = rowDropIndex(d.from, ev.clientY - d.y, d.height, layers.length, d.touch);
    // List positions are top first; the stack is bottom first.
    if (to !== null) moveLayerTo(ctl, d.id, layers.length - 1 - to);
  };

  return (
    <section className={`ql-layers${full ? ' ql-layers--full' : ''}`} aria-labelledby="ql-layers-title">
      <div className="ql-layers__head">
        {full ? (
          <h2 id="ql-layers-title" className="ql-panel__title">{t('layers.title')} · {summary}</h2>
        ) : (
          <button id="ql-layers-title" type="button" aria-expanded={!folded} onClick={() => ctl.store.set({ layersCollapsed: !s.layersCollapsed })}>
            {t('layers.title')} · {summary}
          </button>
        )}
        <button type="button" aria-haspopup="menu" aria-label={t('layers.addMenu')} onClick={(ev) => { const b = ev.currentTarget.getBoundingClientRect(); addMenu(b.left, b.bottom, ev.currentTarget); }}>+</button>
        {active && (
          <button type="button" aria-haspopup="menu" aria-label={t('layers.menuFor', { name: active.name })} onClick={(ev) => { const b = ev.currentTarget.getBoundingClientRect(); layerMenu(active, b.left, b.bottom, ev.currentTarget); }}>⋯</button>
        )}
      </div>
      {!folded && (
        <ul ref={listRef} className="ql-layers__list" role="listbox" aria-label={t('layers.list')} tabIndex={0} onKeyDown={onListKey} data-keys="local">
          {layers.map((l, at) => {
            const isActive = l.id === active?.id;
            const empty = l.kind === 'stitch' && !contentSeen.has(l.cells);
            const state = [
              isActive ? t('layers.state.active') : '', l.visible ? t('layers.state.shown') : t('layers.state.hidden'),
              l.locked ? t('layers.state.locked') : t('layers.state.unlocked'),
            ].filter(Boolean).join(', ');
            const meta = layerMeta(ctl, l);
            const tip = l.kind === 'reference' ? t('layers.neverPrints') : empty ? t('layers.empty') : undefined;
            return (
              <li
                key={l.id}
                role="option"
                aria-selected={isActive}
                aria-label={t('layers.rowLabelPlace', { name: l.name, kind: t(`layers.kindName.${l.kind}`), state, pos: at + 1, count: layers.length })}
                title={tip}
                className={`ql-layer${isActive ? ' ql-layer--active' : ''}${dropAt === at ? ' ql-layer--drop' : ''}${l.visible ? '' : ' ql-layer--hidden'}`}
                onClick={() => setActive(ctl, l.id)}
                onDoubleClick={() => {
                  if (canEditGradient(ctl, l.id)) openGradientLayer(ctl, l.id);
                  else if (isOutlineLayer(ctl, l.id)) run('layers.editOutline', { layerId: l.id });
                  else ctl.store.set({ layerRenaming: l.id });
                }}
                onContextMenu={(ev: MouseEvent<HTMLLIElement>) => {
                  ev.preventDefault();
                  layerMenu(l, ev.clientX, ev.clientY, ev.currentTarget);
                }}
                onPointerDown={(ev) => startDrag(ev, l, at)}
                onPointerMove={moveDrag}
                onPointerUp={endDrag}
                onPointerCancel={() => { stopPress(); drag.current = null; setDropAt(null); }}
              >
                <LayerThumb ctl={ctl} layer={l} />
                <span className={`ql-layer__badge ql-layer__badge--${l.kind}`} aria-hidden="true" />
                {s.layerRenaming === l.id ? (
                  <input
                    className="ql-layer__rename"
                    aria-label={t('layers.renameField')}
                    defaultValue={l.name}
                    maxLength={60}
                    autoFocus
                    onClick={(ev) => ev.stopPropagation()}
                    onKeyDown={(ev) => {
                      ev.stopPropagation();
                      if (ev.key === 'Enter') {
                        renameLayerTo(ctl, l.id, ev.currentTarget.value);
                        ctl.store.set({ layerRenaming: null });
                        listRef.current?.focus();
                      } else if (ev.key === 'Escape') {
                        ctl.store.set({ layerRenaming: null });
                        listRef.current?.focus();
                      }
                    }}
                    onBlur={(ev) => {
                      if (ctl.store.get().layerRenaming !== l.id) return;
                      renameLayerTo(ctl, l.id, ev.target.value);
                      ctl.store.set({ layerRenaming: null });
                    }}
                  />
                ) : (
                  <span className="ql-layer__name">
                    {l.name}
                    {meta && <span className="ql-caption ql-layer__meta">{meta}</span>}
                  </span>
                )}
                {l.kind === 'reference' && <span className="ql-caption">{t('layers.percent', { n: Math.round(l.reference.opacity * 100) })}</span>}
                <button type="button" tabIndex={-1} aria-label={t(l.visible ? 'layers.hide' : 'layers.show', { name: l.name })} aria-pressed={!l.visible}
                  onClick={(ev) => { ev.stopPropagation(); toggleVisible(ctl, l.id); }}>{l.visible ? '◉' : '○'}</button>
                <button type="button" tabIndex={-1} aria-label={t(l.locked ? 'layers.unlock' : 'layers.lock', { name: l.name })} aria-pressed={l.locked}
                  onClick={(ev) => { ev.stopPropagation(); toggleLocked(ctl, l.id); }}>{l.locked ? '🔒' : '🔓'}</button>
                {isActive && l.kind === 'reference' && <SeeThrough ctl={ctl} layer={l} />}
                {isActive && l.kind === 'text' && (
                  <div className="ql-layer__more" onClick={(ev) => ev.stopPropagation()}>
                    <button type="button" disabled={!enabled('text.editWords')} onClick={() => run('text.editWords', { layerId: l.id })}>{t('editor.hint.changeWords')}</button>
                  </div>
                )}
                {isActive && isOutlineLayer(ctl, l.id) && <OutlineLayerActions ctl={ctl} layerId={l.id} run={run} />}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

/** The row's meta line: a text layer's font and height, an outline layer's side. */
function layerMeta(ctl: EditorController, l: Layer): string {
  if (l.kind === 'text') {
    const font = l.text.font && typeof l.text.font === 'object' ? (l.text.font as { family?: unknown }).family : undefined;
    const rows = l.text.settings.sizeRows;
    if (typeof font !== 'string' || typeof rows !== 'number') return '';
    return ctl.t('layers.meta.text', { font, rows });
  }
  if (l.kind === 'stitch' && l.outline) return ctl.t('layers.meta.outline', { side: ctl.t(l.outline.side === 'inside' ? 'layers.meta.inside' : 'layers.meta.outside') });
  return '';
}

function SeeThrough({ ctl, layer }: { ctl: EditorController; layer: Extract<Layer, { kind: 'reference' }> }) {
  const s = layerSettings(ctl.props.layers);
  const p = Math.round(layer.reference.opacity * 100);
  return (
    <div className="ql-layer__seethrough" role="group" aria-label={ctl.t('layers.seeThrough')} onClick={(ev) => ev.stopPropagation()}>
      <span>{ctl.t('layers.seeThrough')}</span>
      <button type="button" aria-label={ctl.t('layers.seeThroughLess')} disabled={p <= s.tracingOpacityMinPercent} onClick={() => setSeeThrough(ctl, layer.id, p - 10)}>−</button>
      <span>{ctl.t('layers.percent', { n: p })}</span>
      <button type="button" aria-label={ctl.t('layers.seeThroughMore')} disabled={p >= s.tracingOpacityMaxPercent} onClick={() => setSeeThrough(ctl, layer.id, p + 10)}>+</button>
    </div>
  );
}
