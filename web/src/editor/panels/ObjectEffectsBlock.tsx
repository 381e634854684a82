/**
 * "Effects" of objects (shapes now, words too): a folding block with a
 * summary, and fill, outline, drop shadow and inner shading. Shown only
 * while the object-effects switch is on.
 */
import { useId, useState } from 'react';
import { COMPASS, DEFAULT_OUTLINE, DEFAULT_SHADOW, DEFAULT_INNER_SHADING, readEffects, type Compass, type ObjectEffects } from '../../lettering';
import type { EditorController } from '../canvas/controller';
import { darkestOther, effectsSummary, switchEffect } from '../object-effects';
import { PaletteKeySelect, usePaletteInOrder } from './PaletteKeySelect';
import { Segmented, Switch } from './ToolOptionsControls';

function KeySelect({ ctl, label, value, onChange }: { ctl: EditorController; label: string; value: number; onChange: (key: number) => void }) {
  const id = useId();
  const palette = usePaletteInOrder(ctl.doc.pattern);
  return (
    <div className="ql-opt__field">
      <label className="ql-opt__label" htmlFor={id}>{label}</label>
      <PaletteKeySelect
        id={id} label={label} palette={palette} value={value}
        lead={value === 0 ? [{ key: 0, label: ctl.t('objects.needColor') }] : []} onChange={onChange}
      />
    </div>
  );
}

function Steps({ label, value, onChange }: { label: string; value: number; onChange: (n: number) => void }) {
  const id = useId();
  return (
    <div className="ql-opt__field">
      <label className="ql-opt__label" htmlFor={id}>{label}</label>
      <input id={id} type="number" min={1} max={5} step={1} value={value} onChange={(e) => {
        const n = Number(e.target.value);
        if (e.target.value !== '' && Number.isFinite(n)) onChange(Math.min(5, Math.max(1, Math.round(n))));
      }} />
    </div>
  );
}

export function ObjectEffectsBlock({ ctl, value, fillKey, onChange }: {
  ctl: EditorController; value: unknown; fillKey: number; onChange: (effects: ObjectEffects) => void;
}) {
  const [open, setOpen] = useState(false);
  const bodyId = useId();
  if (!ctl.props.objectEffectsEnabled) return null;
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const effects = readEffects(value) ?? {};
  const palette = ctl.doc.pattern.palette;
  const summary = effectsSummary(effects);
  const outline = { ...DEFAULT_OUTLINE, ...effects.outline };
  const shadow = { ...DEFAULT_SHADOW, ...effects.shadow };
  const shading = { ...DEFAULT_INNER_SHADING, ...effects.innerShading };
  const gradients = !!ctl.props.gradientsEnabled && fillKey > 0;
  return (
    <div className="ql-opt__field ql-effects">
      <button type="button" aria-expanded={open} aria-controls={bodyId} onClick={() => setOpen(!open)}>
        {t('objects.effects.title')}: {t(summary.key, summary.vars)}
      </button>
      {open && (
        <div id={bodyId} className="ql-effects__body">
          {gradients && (
            <Segmented
              label={t('objects.effects.fill')}
              value={effects.fill ? 'gradient' : 'solid'}
              choices={[{ value: 'solid', label: t('objects.effects.fill.solid') }, { value: 'gradient', label: t('objects.effects.fill.gradient') }]}
              onChange={(v) => {
                const { fill: _fill, ...rest } = effects;
                onChange(v === 'gradient' ? { ...rest, fill: { keys: [fillKey, darkestOther(palette, fillKey)].filter((k) => k > 0), direction: 'vertical' } } : rest);
              }}
            />
          )}
          <Switch label={t('objects.effects.outline')} checked={outline.enabled} onChange={(on) => onChange(switchEffect(effects, 'outline', on, palette, fillKey))} />
          {outline.enabled && (
            <>
              <KeySelect ctl={ctl} label={t('objects.effects.color')} value={outline.key} onChange={(key) => onChange({ ...effects, outline: { ...outline, key } })} />
              <Steps label={t('objects.effects.thickness')} value={outline.width} onChange={(width) => onChange({ ...effects, outline: { ...outline, width } })} />
              <Segmented
                label={t('objects.effects.position')}
                value={outline.position}
                choices={(['outside', 'inside', 'center'] as const).map((p) => ({ value: p, label: t(`objects.effects.position.${p}`) }))}
                onChange={(position) => onChange({ ...effects, outline: { ...outline, position } })}
              />
              <Segmented
                label={t('objects.effects.corners')}
                value={outline.corners}
                choices={(['square', 'rounded'] as const).map((c) => ({ value: c, label: t(`objects.effects.corners.${c}`) }))}
                onChange={(corners) => onChange({ ...effects, outline: { ...outline, corners } })}
              />
            </>
          )}
          <Switch label={t('objects.effects.shadow')} checked={shadow.enabled} onChange={(on) => onChange(switchEffect(effects, 'shadow', on, palette, fillKey))} />
          {shadow.enabled && (
            <>
              <KeySelect ctl={ctl} label={t('objects.effects.color')} value={shadow.key} onChange={(key) => onChange({ ...effects, shadow: { ...shadow, key } })} />
              <DirectionSelect label={t('objects.effects.direction')} value={shadow.direction} t={t} onChange={(direction) => onChange({ ...effects, shadow: { ...shadow, direction } })} />
              <Steps label={t('objects.effects.distance')} value={shadow.distance} onChange={(distance) => onChange({ ...effects, shadow: { ...shadow, distance } })} />
              <Switch label={t('objects.effects.soft')} checked={shadow.soft} onChange={(soft) => onChange({ ...effects, shadow: { ...shadow, soft, softKey: shadow.softKey || shadow.key } })} />
              {shadow.soft && (
                <KeySelect ctl={ctl} label={t('objects.effects.softColor')} value={shadow.softKey} onChange={(softKey) => onChange({ ...effects, shadow: { ...shadow, softKey } })} />
              )}
            </>
          )}
          <Switch label={t('objects.effects.shading')} checked={shading.enabled} onChange={(on) => onChange(switchEffect(effects, 'innerShading', on, palette, fillKey))} />
          {shading.enabled && (
            <>
              <KeySelect ctl={ctl} label={t('objects.effects.highlight')} value={shading.highlightKey} onChange={(highlightKey) => onChange({ ...effects, innerShading: { ...shading, highlightKey } })} />
              <KeySelect ctl={ctl} label={t('objects.effects.shade')} value={shading.shadeKey} onChange={(shadeKey) => onChange({ ...effects, innerShading: { ...shading, shadeKey } })} />
            </>
          )}
        </div>
      )}
    </div>
  );
}

function DirectionSelect({ label, value, t, onChange }: { label: string; value: Compass; t: (key: string) => string; onChange: (d: Compass) => void }) {
  const id = useId();
  return (
    <div className="ql-opt__field">
      <label className="ql-opt__label" htmlFor={id}>{label}</label>
      <select id={id} value={value} onChange={(e) => onChange(e.target.value as Compass)}>
        {(Object.keys(COMPASS) as Compass[]).map((d) => <option key={d} value={d}>{t(`objects.effects.direction.${d}`)}</option>)}
      </select>
    </div>
  );
}
