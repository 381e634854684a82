/** The border tool's options: pattern, colours, around what, space inside and fitting. Every change redraws the draft. */
import { useId } from 'react';
import { isEmptySelection } from '../../core';
import { builtInBorders } from '../../motifs';
import type { BorderSpec } from '../../lettering';
import type { EditorController } from '../canvas/controller';
import { borderSpecOf, updateBorderSpec } from '../drafts';
import { useDocumentRevision, useUiState } from '../react-bindings';
import { PaletteKeySelect, usePaletteInOrder } from './PaletteKeySelect';
import { PanelHead, Segmented } from './ToolOptionsControls';

export function BorderPanel({ ctl }: { ctl: EditorController }) {
  const tool = useUiState(ctl.store, (s) => s.tool);
  useUiState(ctl.store, (s) => s.borderSpec);
  useDocumentRevision(ctl.doc);
  const ids = { pattern: useId(), color: useId(), accent: useId(), margin: useId(), description: useId() };
  const palette = usePaletteInOrder(ctl.doc.pattern);
  if (tool !== 'border') return null;
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const spec = borderSpecOf(ctl);
  const set = (patch: Partial<BorderSpec>) => updateBorderSpec(ctl, patch);
  const pattern = builtInBorders.find((b) => b.id === spec.borderId);
  const hasSelection = !isEmptySelection(ctl.doc.selection);
  return (
    <section className="ql-opt" aria-label={t('objects.border.title')} data-tool="border">
      <PanelHead title={t('objects.border.title')} />
      <div className="ql-opt__field">
        <label className="ql-opt__label" htmlFor={ids.pattern}>{t('objects.border.pattern')}</label>
        <select id={ids.pattern} value={spec.borderId} aria-describedby={ids.description} onChange={(e) => set({ borderId: e.target.value })}>
          {!pattern && <option value={spec.borderId}>{t('objects.border.none')}</option>}
          {builtInBorders.map((b) => <option key={b.id} value={b.id}>{b.name}</option>)}
        </select>
        <p className="ql-caption" id={ids.description}>{pattern?.description ?? ''}</p>
      </div>
      <div className="ql-opt__field">
        <label className="ql-opt__label" htmlFor={ids.color}>{t('objects.border.color')}</label>
        <PaletteKeySelect
          id={ids.color} label={t('objects.border.color')} palette={palette} value={spec.key}
          lead={spec.key === 0 ? [{ key: 0, label: t('objects.needColor') }] : []} onChange={(key) => set({ key })}
        />
      </div>
      <div className="ql-opt__field">
        <label className="ql-opt__label" htmlFor={ids.accent}>{t('objects.border.accent')}</label>
        <PaletteKeySelect
          id={ids.accent} label={t('objects.border.accent')} palette={palette} value={spec.accentKey ?? 0}
          lead={[{ key: 0, label: t('objects.border.accent.same') }]} onChange={(key) => set({ accentKey: key || null })}
        />
      </div>
      <Segmented
        label={t('objects.border.around')}
        value={spec.target === 'selection' && hasSelection ? 'selection' : 'chart'}
        choices={[
          { value: 'chart', label: t('objects.border.around.chart') },
          ...(hasSelection ? [{ value: 'selection' as const, label: t('objects.border.around.selection') }] : []),
        ]}
        onChange={(v) => set({ target: v })}
      />
      <div className="ql-opt__field">
        <label className="ql-opt__label" htmlFor={ids.margin}>{t('objects.border.margin')}</label>
        <input
          id={ids.margin}
          type="number"
          min={0}
          max={20}
          step={1}
          value={spec.margin}
          onChange={(e) => {
            const n = Number(e.target.value);
            if (Number.isFinite(n) && e.target.value !== '') set({ margin: n });
          }}
        />
      </div>
      <Segmented
        label={t('objects.border.fit')}
        value={spec.fit}
        choices={[
          { value: 'pad', label: t('objects.border.fit.pad') },
          { value: 'crop', label: t('objects.border.fit.crop') },
        ]}
        onChange={(v) => set({ fit: v })}
      />
    </section>
  );
}
