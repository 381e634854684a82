/**
 * The side panel's outline view: the settings of the outline draft, changed
 * while the chart previews the result, what the outline would do, and
 * adding (or updating) it.
 */
import { useEffect, useRef, useState } from 'react';
import { orderedPalette, paletteEntry } from '../../core';
import type { EditorController } from '../canvas/controller';
import { clampThickness, reviewOutline, type Line } from './outline-panel';
import { useDocumentRevision, useUiState } from '../react-bindings';
import { Segmented } from './ToolOptionsControls';
import { ColorSwatchGroup } from './ColorSwatchGroup';
import { draftOf, updateOutline, type OutlineDraft } from '../tools/outline';
import './option-panels.css';

export interface OutlinePanelProps {
  ctl: EditorController;
  run: (id: string, args?: Record<string, unknown>) => void;
}

export function OutlinePanel({ ctl, run }: OutlinePanelProps) {
  useDocumentRevision(ctl.doc);
  const draft = useUiState(ctl.store, (s) => s.outline) as OutlineDraft | null;
  const addColorOpen = useUiState(ctl.store, (s) => s.addColorOpen);
  const [choosingBackground, setChoosingBackground] = useState(false);
  const [typedWidth, setTypedWidth] = useState<string | null>(null);
  // A colour added from the panel's "Add a color" becomes the outline's colour.
  const knownKeys = useRef<Set<number> | null>(null);
  useEffect(() => {
    const known = knownKeys.current;
    if (!known || !draftOf(ctl)) return;
    const added = ctl.doc.pattern.palette.find((e) => !known.has(e.key));
    if (added) {
      knownKeys.current = null;
      updateOutline(ctl, { key: added.key });
    } else if (!addColorOpen) knownKeys.current = null;
  });
  if (!draft) return null;
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const say = (line: Line) => t(line.key, line.vars);
  const pattern = ctl.doc.pattern;
  const review = reviewOutline(ctl, draft);
  const background = draft.background !== null ? paletteEntry(pattern, draft.background) : undefined;
  const others = orderedPalette(pattern).filter((e) => e.key !== draft.background);
  const editing = draft.editingLayerId !== null;
  const update = (partial: Partial<OutlineDraft>) => updateOutline(ctl, partial);
  const setWidth = (n: number) => {
    setTypedWidth(null);
    update({ width: clampThickness(n, review.maxWidth) });
  };
  const chooserShown = draft.scope !== 'shapes' && (choosingBackground || draft.background === null || !background);
  return (
    <section className="ql-opt ql-outline" aria-labelledby="ql-outline-title">
      <h2 id="ql-outline-title" className="ql-panel__title">{t('opt.outline.title')}</h2>
      <p className="ql-caption">{say(review.lede)}</p>

      {draft.scope !== 'shapes' && background && !chooserShown && (
        <p className="ql-caption">
          {t('opt.outline.treating', { color: background.name })}{' '}
          <button type="button" className="ql-opt__link" onClick={() => setChoosingBackground(true)}>{t('opt.outline.change')}</button>
        </p>
      )}
      {chooserShown && (
        <Segmented
          label={t('opt.outline.background')}
          value={draft.background ?? 0}
          choices={[
            { value: 0, label: t('opt.outline.emptyOnly') },
            ...others.map((e) => ({ value: e.key, label: t('opt.outline.colorName', { name: e.name, letter: e.abbrev }) })),
          ]}
          tiles
          onChange={(key) => {
            update({ background: key === 0 ? null : key });
            setChoosingBackground(false);
          }}
        />
      )}

      <Segmented
        label={t('opt.outline.what')}
        value={draft.scope}
        choices={[
          { value: 'design', label: t('opt.outline.design') },
          { value: 'shapes', label: t('opt.outline.shapes') },
          { value: 'selection', label: t('opt.outline.selection'), disabled: !draft.selection, reason: t('opt.outline.selectFirst') },
        ]}
        onChange={(scope) => update({ scope })}
      />
      {!draft.selection && <p className="ql-caption">{t('opt.outline.selectFirst')}</p>}

      <div className="ql-opt__field">
        <label className="ql-opt__label" htmlFor="ql-outline-width">{t('opt.outline.thickness')}</label>
        <div className="ql-opt__row">
          <button type="button" aria-label={t('opt.outline.thinner')} disabled={draft.width <= 1} onClick={() => setWidth(draft.width - 1)}>−</button>
          <input
            id="ql-outline-width"
            type="number"
            min={1}
            max={review.maxWidth}
            step={1}
            value={typedWidth ?? String(draft.width)}
            onChange={(ev) => setTypedWidth(ev.target.value)}
            onBlur={(ev) => setWidth(Number(ev.target.value))}
            onKeyDown={(ev) => {
              ev.stopPropagation();
              if (ev.key === 'Enter') setWidth(Number(ev.currentTarget.value));
              else if (ev.key === 'Escape') setTypedWidth(null);
            }}
          />
          <button type="button" aria-label={t('opt.outline.thicker')} disabled={draft.width >= review.maxWidth} onClick={() => setWidth(draft.width + 1)}>+</button>
          <span>{t(draft.width === 1 ? `noun.cell.${pattern.craft}` : `noun.cellsPlural.${pattern.craft}`)}</span>
        </div>
      </div>

      <ColorSwatchGroup
        id="ql-outline-color"
        label={t('opt.outline.color')}
        colors={others}
        checkedKey={draft.key}
        nameOf={(e) => t('opt.outline.colorName', { name: e.name, letter: e.abbrev })}
        onPick={(key) => update({ key })}
      >
        <button
          type="button"
          className="ql-outline__swatch ql-outline__swatch--add"
          aria-label={t('opt.outline.addColor')}
          title={t('opt.outline.addColor')}
          onClick={() => {
            knownKeys.current = new Set(pattern.palette.map((e) => e.key));
            ctl.store.set({ addColorOpen: true, addColorSeed: null });
          }}
        >
          +
        </button>
      </ColorSwatchGroup>

      {draft.scope !== 'shapes' && (
        <Segmented
          label={t('opt.outline.where')}
          value={draft.side}
          choices={[{ value: 'outside', label: t('opt.outline.outside') }, { value: 'inside', label: t('opt.outline.inside') }]}
          onChange={(side) => update({ side })}
        />
      )}
      <Segmented
        label={t('opt.outline.corners')}
        value={draft.corners}
        choices={[{ value: 'square', label: t('opt.outline.square') }, { value: 'rounded', label: t('opt.outline.rounded') }]}
        onChange={(corners) => update({ corners })}
      />

      {review.realSize && <p className="ql-caption">{say(review.realSize)}</p>}
      {review.realSizeLink && (
        <button type="button" className="ql-opt__link" onClick={() => update({ craftReal: !draft.craftReal })}>{say(review.realSizeLink)}</button>
      )}

      <div className="ql-outline__result" role="status">
        {review.result.map((line) => <p key={line.key} className="ql-caption">{say(line)}</p>)}
      </div>

      <div className="ql-opt__row ql-opt__footer">
        <button type="button" className="ql-opt__primary" disabled={!review.canApply} onClick={() => run('edit.outline.apply')}>
          {t(editing ? 'opt.outline.update' : 'opt.outline.add')}
        </button>
        <button type="button" onClick={() => run('edit.outline.cancel')}>{t('opt.outline.cancel')}</button>
      </div>
    </section>
  );
}

/** The active outline layer's second line in the layers list: "Edit outline" and "Update". */
export function OutlineLayerActions({ ctl, layerId, run }: { ctl: EditorController; layerId: string; run: (id: string, args?: Record<string, unknown>) => void }) {
  const disabled = !ctl.canEdit();
  return (
    <div className="ql-layer__actions" role="group" aria-label={ctl.t('opt.layers.outlineActions')} onClick={(ev) => ev.stopPropagation()}>
      <button type="button" disabled={disabled} onClick={() => run('layers.editOutline', { layerId })}>{ctl.t('cmd.layers.editOutline')}</button>
      <button type="button" disabled={disabled} onClick={() => run('layers.updateOutline', { layerId })}>{ctl.t('cmd.layers.updateOutline')}</button>
    </div>
  );
}
