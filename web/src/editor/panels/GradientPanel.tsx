/**
 * The gradient tool's panel (type, colours, edge, reverse, a preview strip)
 * and the modal gradient editor with its bar of stops and midpoints, the
 * presets by family and the user's saved gradients.
 */
import { useId, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import {
  addStopAt, clampSteps, GRADIENT_BLENDS, GRADIENT_TYPES, gradientColorAt, MAX_GRADIENT_STEPS, MIN_GRADIENT_STEPS, moveStop,
  rgbToHex, parseHex, setMidpoint, sortedStops, type GradientRecord,
} from '../../core';
import { gradientPresetsByFamily } from '../../motifs';
import type { EditorController } from '../canvas/controller';
import { useDocumentRevision, useUiState } from '../react-bindings';
import {
  changeDraft, draftOf, gradientLayer, newGradient, savedGradientsOf, saveGradient, STOP_OFF_PX,
} from '../tools/gradient';
import { WHOLE_LIST_UP_TO } from './OtherColorList';
import { PaletteKeySelect, usePaletteInOrder } from './PaletteKeySelect';
import { PanelHead, Segmented, Switch } from './ToolOptionsControls';
import { removeStopAt } from '../tools/gradient-line';
import { SizeDialogFrame } from './SizeDialogFrame';

type T = (key: string, vars?: Record<string, string | number>) => string;

const css = (c: { r: number; g: number; b: number }, opacity = 1) => `rgba(${c.r}, ${c.g}, ${c.b}, ${opacity})`;

/** The gradient drawn as a CSS background, opacity included. */
export function gradientCss(g: GradientRecord): string {
  const parts: string[] = [];
  for (let i = 0; i <= 32; i++) {
    const at = gradientColorAt(g, i / 32);
    parts.push(`${css(at.color, at.opacity ?? 1)} ${(i / 32) * 100}%`);
  }
  return `linear-gradient(to right, ${parts.join(', ')})`;
}

function Steps({ ctl, t, g }: { ctl: EditorController; t: T; g: GradientRecord }) {
  // A slider drag on an edited layer previews, and the release writes one change.
  const dragging = useRef(false);
  const commit = () => {
    if (!dragging.current) return;
    dragging.current = false;
    changeDraft(ctl, {});
  };
  return (
    <label className="ql-opt__field">
      <span className="ql-opt__label">{t('gradient.panel.colors')}</span>
      <input
        type="range" min={MIN_GRADIENT_STEPS} max={MAX_GRADIENT_STEPS} step={1} value={clampSteps(g.steps)} aria-label={t('gradient.panel.colors')}
        onChange={(ev) => {
          dragging.current = true;
          changeDraft(ctl, { steps: clampSteps(Number(ev.target.value)) }, { live: true });
        }}
        onPointerUp={commit} onKeyUp={commit} onBlur={commit}
      />
      <span className="ql-caption">{clampSteps(g.steps)}</span>
    </label>
  );
}

/** Type, edge and reverse, shared by the panel and the editor. */
function Settings({ ctl, t, g }: { ctl: EditorController; t: T; g: GradientRecord }) {
  return (
    <>
      <Segmented tiles label={t('gradient.panel.type')} value={g.type} choices={GRADIENT_TYPES.map((v) => ({ value: v, label: t(`gradient.type.${v}`) }))}
        onChange={(type) => changeDraft(ctl, { type })} />
      <Steps ctl={ctl} t={t} g={g} />
      <Segmented tiles label={t('gradient.panel.edge')} value={g.blend} choices={GRADIENT_BLENDS.map((v) => ({ value: v, label: t(`gradient.blend.${v}`) }))}
        onChange={(blend) => changeDraft(ctl, { blend })} />
      <Switch label={t('gradient.panel.reverse')} checked={!!g.reverse} onChange={(reverse) => changeDraft(ctl, { reverse })} />
    </>
  );
}

export function GradientPanel({ ctl }: { ctl: EditorController }) {
  const s = useUiState(ctl.store);
  useDocumentRevision(ctl.doc);
  const t: T = (key, vars) => ctl.t(key, vars);
  const g = draftOf(ctl);
  const layer = gradientLayer(ctl.doc.pattern, s.gradientEditorTargetLayer);
  return (
    <>
      <PanelHead title={layer ? t('gradient.panel.editing', { name: layer.name }) : t('gradient.panel.title')}
        hint={layer ? t('gradient.panel.hintEditing') : t('gradient.panel.hint')} />
      {layer && <button type="button" onClick={() => newGradient(ctl)}>{t('gradient.panel.new')}</button>}
      <div className="ql-gradient__strip" role="img" aria-label={t('gradient.panel.preview')} style={{ height: 64, background: gradientCss(g) }} />
      <Settings ctl={ctl} t={t} g={g} />
      <button type="button" onClick={() => ctl.store.set({ gradientEditorOpen: true, gradientEditorFocusStop: null })}>{t('gradient.panel.openEditor')}</button>
      {s.gradientEditorOpen && <GradientEditor ctl={ctl} />}
    </>
  );
}

/** The bar: stops as circles, midpoints as diamonds; click empty space to add a stop. */
function GradientBar({ ctl, t, g, selected, select }: { ctl: EditorController; t: T; g: GradientRecord; selected: number | null; select: (i: number | null) => void }) {
  const bar = useRef<HTMLDivElement | null>(null);
  const drag = useRef<{ kind: 'stop' | 'mid'; index: number } | null>(null);
  const sorted = sortedStops(g);
  const fraction = (clientX: number) => {
    const r = bar.current?.getBoundingClientRect();
    return r && r.width > 0 ? Math.min(1, Math.max(0, (clientX - r.left) / r.width)) : 0;
  };
  const removeSelected = (i: number) => removeStopAt(ctl, i);
  const onMove = (ev: PointerEvent<HTMLElement>) => {
    const d = drag.current;
    if (!d) return;
    const r = bar.current?.getBoundingClientRect();
    const p = fraction(ev.clientX);
    if (d.kind === 'stop') {
      if (r && (ev.clientY < r.top - STOP_OFF_PX || ev.clientY > r.bottom + STOP_OFF_PX)) {
        drag.current = null;
        removeSelected(d.index);
        return;
      }
      changeDraft(ctl, moveStop(draftOf(ctl), d.index, p), { live: true });
    } else {
      const from = sorted.stops[d.index]!.location, to = sorted.stops[d.index + 1]!.location;
      if (to > from) changeDraft(ctl, setMidpoint(draftOf(ctl), d.index, (p - from) / (to - from)), { live: true });
    }
  };
  const onUp = () => {
    if (drag.current) changeDraft(ctl, {});
    drag.current = null;
  };
  const stopKeys = (ev: KeyboardEvent<HTMLButtonElement>, i: number) => {
    const loc = sorted.stops[i]!.location;
    if (ev.key === 'Delete' || ev.key === 'Backspace') removeSelected(i);
    else if (ev.key === 'ArrowLeft' || ev.key === 'ArrowRight') changeDraft(ctl, moveStop(draftOf(ctl), i, loc + (ev.key === 'ArrowLeft' ? -0.01 : 0.01)));
    else return;
    ev.preventDefault();
    ev.stopPropagation();
  };
  return (
    <div className="ql-gradient__barfield">
      <div
        ref={bar} className="ql-gradient__bar" role="group" aria-label={t('gradient.editor.bar')} title={t('gradient.editor.barHelp')}
        style={{ position: 'relative', height: 28, background: gradientCss(g) }}
        onPointerDown={(ev) => {
          if (ev.target !== ev.currentTarget) return;
          const { record, index } = addStopAt(draftOf(ctl), fraction(ev.clientX));
          changeDraft(ctl, record, { replace: true });
          select(index);
        }}
        onPointerMove={onMove} onPointerUp={onUp}
      >
        {sorted.stops.map((stop, i) => (
          <button
            key={`s${i}`} type="button" className={`ql-gradient__stop${selected === i ? ' ql-gradient__stop--on' : ''}`} aria-pressed={selected === i}
            aria-label={t('gradient.editor.stop', { n: i + 1, position: Math.round(stop.location * 100) })}
            style={{ position: 'absolute', left: `calc(${stop.location * 100}% - 7px)`, top: 6, width: 14, height: 14, borderRadius: 7, background: css(stop.color) }}
            onPointerDown={(ev) => {
              ev.stopPropagation();
              (ev.currentTarget.parentElement as HTMLElement).setPointerCapture?.(ev.pointerId);
              drag.current = { kind: 'stop', index: i };
              select(i);
            }}
            onKeyDown={(ev) => stopKeys(ev, i)}
            onFocus={() => select(i)}
          />
        ))}
        {sorted.stops.slice(0, -1).map((stop, i) => {
          const next = sorted.stops[i + 1]!;
          const m = sorted.midpoints?.[i]?.location ?? 0.5;
          const at = stop.location + (next.location - stop.location) * m;
          return (
            <button
              key={`m${i}`} type="button" className="ql-gradient__midpoint" aria-label={t('gradient.editor.midpoint', { n: i + 1, position: Math.round(m * 100) })}
              style={{ position: 'absolute', left: `calc(${at * 100}% - 5px)`, bottom: -12, width: 10, height: 10, transform: 'rotate(45deg)' }}
              onPointerDown={(ev) => {
                ev.stopPropagation();
                (ev.currentTarget.parentElement as HTMLElement).setPointerCapture?.(ev.pointerId);
                drag.current = { kind: 'mid', index: i };
              }}
              onKeyDown={(ev) => {
                if (ev.key !== 'ArrowLeft' && ev.key !== 'ArrowRight') return;
                ev.preventDefault();
                ev.stopPropagation();
                changeDraft(ctl, setMidpoint(draftOf(ctl), i, m + (ev.key === 'ArrowLeft' ? -0.01 : 0.01)));
              }}
            />
          );
        })}
      </div>
      <p className="ql-caption">{t('gradient.editor.barHelp')}</p>
    </div>
  );
}

function StopControls({ ctl, t, g, index, select }: { ctl: EditorController; t: T; g: GradientRecord; index: number; select: (i: number | null) => void }) {
  const pickerId = useId();
  const palette = usePaletteInOrder(ctl.doc.pattern);
  const sorted = sortedStops(g);
  const stop = sorted.stops[index];
  if (!stop) return null;
  const stopName = t('gradient.editor.stop', { n: index + 1, position: Math.round(stop.location * 100) });
  const recolor = (color: { r: number; g: number; b: number }) => {
    const stops = sorted.stops.map((s, i) => (i === index ? { ...s, color: { ...color } } : s));
    changeDraft(ctl, { ...sorted, stops });
  };
  return (
    <div className="ql-gradient__stopfields">
      {palette.length <= WHOLE_LIST_UP_TO ? (
        <div role="group" aria-label={stopName} className="ql-gradient__swatches">
          {palette.map((e) => (
            <button key={e.key} type="button" aria-label={e.name} title={e.name} style={{ background: css(e.rgb), width: 18, height: 18 }} onClick={() => recolor(e.rgb)} />
          ))}
        </div>
      ) : (
        // A swatch each for tens of thousands of colours would hold the panel; a drop-down building the rows in view instead.
        <PaletteKeySelect
          id={pickerId} label={stopName} unlabelled palette={palette} placeholder={rgbToHex(stop.color)}
          value={palette.find((e) => e.rgb.r === stop.color.r && e.rgb.g === stop.color.g && e.rgb.b === stop.color.b)?.key ?? -1}
          onChange={(key) => {
            const chosen = palette.find((e) => e.key === key);
            if (chosen) recolor(chosen.rgb);
          }}
        />
      )}
      <label className="ql-opt__field">
        <span className="ql-opt__label">{t('gradient.editor.customColor')}</span>
        <input type="color" value={rgbToHex(stop.color)} onChange={(ev) => recolor(parseHex(ev.target.value))} />
      </label>
      <label className="ql-opt__field">
        <span className="ql-opt__label">{t('gradient.editor.position')}</span>
        <input type="number" min={0} max={100} value={Math.round(stop.location * 100)}
          onChange={(ev) => Number.isFinite(ev.target.valueAsNumber) && changeDraft(ctl, moveStop(draftOf(ctl), index, ev.target.valueAsNumber / 100))} />
        <span className="ql-caption">%</span>
      </label>
      <button type="button" disabled={sorted.stops.length <= 2} onClick={() => removeStopAt(ctl, index)}>{t('gradient.editor.removeStop')}</button>
    </div>
  );
}

function Presets({ ctl, t }: { ctl: EditorController; t: T }) {
  const pick = (record: GradientRecord) => {
    const next = structuredClone(record) as GradientRecord & { family?: unknown };
    delete next.midpoints;
    delete next.family;
    changeDraft(ctl, next, { replace: true });
  };
  const mine = savedGradientsOf(ctl)?.list ?? [];
  return (
    <div className="ql-gradient__presets">
      <h3 className="ql-opt__label">{t('gradient.editor.presets')}</h3>
      {[...gradientPresetsByFamily()].map(([family, list]) => (
        <div key={family} role="group" aria-label={t(`gradient.family.${family}`)}>
          <span className="ql-caption">{t(`gradient.family.${family}`)}</span>
          {list.map((p) => (
            <button key={p.presetId} type="button" aria-label={p.name} title={p.name} style={{ background: gradientCss(p), width: 40, height: 16 }} onClick={() => pick(p)} />
          ))}
        </div>
      ))}
      {mine.length > 0 && (
        <div role="group" aria-label={t('gradient.editor.mine')}>
          <span className="ql-caption">{t('gradient.editor.mine')}</span>
          {mine.map((p, i) => (
            <button key={i} type="button" aria-label={p.name} title={p.name} style={{ background: gradientCss(p), width: 40, height: 16 }} onClick={() => pick(p)} />
          ))}
        </div>
      )}
    </div>
  );
}

export function GradientEditor({ ctl }: { ctl: EditorController }) {
  const s = useUiState(ctl.store);
  const t: T = (key, vars) => ctl.t(key, vars);
  const g = draftOf(ctl);
  const [naming, setNaming] = useState<string | null>(null);
  const selected = s.gradientEditorFocusStop;
  const select = (i: number | null) => ctl.store.set({ gradientEditorFocusStop: i, gradientLineSelectedStop: i });
  const layer = gradientLayer(ctl.doc.pattern, s.gradientEditorTargetLayer);
  const close = () => ctl.store.set({ gradientEditorOpen: false });
  return (
    <SizeDialogFrame
      title={t('gradient.editor.title')} kind="gradientEditor" onCancel={close} onConfirm={() => naming === null && close()}
      actions={naming === null ? (
        <>
          <button type="button" onClick={() => setNaming('')}>{t('gradient.editor.saveAs')}</button>
          <button type="button" data-autofocus onClick={close}>{t('gradient.editor.done')}</button>
        </>
      ) : (
        <>
          <label>
            {t('gradient.editor.saveName')}
            <input type="text" value={naming} maxLength={60} autoFocus onChange={(ev) => setNaming(ev.target.value)} />
          </label>
          <button type="button" onClick={() => {
            saveGradient(ctl, g, naming.trim() || t('gradient.editor.defaultName'));
            setNaming(null);
          }}>{t('gradient.editor.save')}</button>
          <button type="button" onClick={() => setNaming(null)}>{t('gradient.editor.cancel')}</button>
        </>
      )}
    >
      {layer && <p className="ql-caption">{t('gradient.panel.editing', { name: layer.name })}</p>}
      <GradientBar ctl={ctl} t={t} g={g} selected={selected} select={select} />
      {selected !== null && <StopControls ctl={ctl} t={t} g={g} index={selected} select={select} />}
      <Settings ctl={ctl} t={t} g={g} />
      <Presets ctl={ctl} t={t} />
    </SizeDialogFrame>
  );
}
