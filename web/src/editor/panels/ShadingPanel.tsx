/**
 * The side panel's Enhance view: before and after pictures of the selection,
 * the light and shading controls, the colour counts and Apply.
 */
import { useEffect, useRef } from 'react';
import type { EditorController } from '../canvas/controller';
import { useUiState } from '../react-bindings';
import { Segmented } from './ToolOptionsControls';
import { showRegionShading, updateRegionShading, type ShadingReview } from '../tools/region-shading';
import type { ShadeOptions } from '../../chart-tools';
import './option-panels.css';

export interface ShadingPanelProps {
  ctl: EditorController;
  run: (id: string, args?: Record<string, unknown>) => void;
}

/** Paints the selection box, one pixel block per square, as it is or as the plan would leave it. */
function Picture({ review, after, label }: { review: ShadingReview; after: boolean; label: string }) {
  const ref = useRef<HTMLCanvasElement | null>(null);
  useEffect(() => {
    const canvas = ref.current;
    const plan = review.plan;
    const ctx = canvas?.getContext('2d');
    if (!canvas || !plan || !ctx) return;
    const { col, row, cols, rows } = review.selection;
    const chartCols = plan.source.grid.cols;
    const colors = new Map<number, string>();
    for (const e of [...plan.source.palette, ...plan.newPaletteEntries]) colors.set(e.key, `rgb(${e.rgb.r}, ${e.rgb.g}, ${e.rgb.b})`);
    const changed = new Map<number, number>();
    if (after) for (const c of plan.changes) changed.set(c.index, c.to);
    const size = Math.max(1, Math.floor(160 / Math.max(cols, rows)));
    canvas.width = cols * size;
    canvas.height = rows * size;
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    for (let y = 0; y < rows; y++) {
      for (let x = 0; x < cols; x++) {
        const i = (row + y) * chartCols + col + x;
        const key = changed.get(i) ?? plan.source.cells[i]!;
        if (!key) continue;
        ctx.fillStyle = colors.get(key) ?? 'transparent';
        ctx.fillRect(x * size, y * size, size, size);
      }
    }
  }, [review, after]);
  return (
    <figure className="ql-shading__picture">
      <canvas ref={ref} role="img" aria-label={label} />
      <figcaption>{label}</figcaption>
    </figure>
  );
}

/** The light's direction for a point on the dial, from its centre: 0° to the right, 90° up. */
export function dialAngle(dx: number, dy: number): number | null {
  if (dx === 0 && dy === 0) return null;
  return ((Math.round((Math.atan2(-dy, dx) * 180) / Math.PI) % 360) + 360) % 360;
}

/**
 * The light dial: press or drag around it to point the light. The slider
 * beside it carries the same value for the keyboard and screen readers.
 */
function LightDial({ angle, onChange }: { angle: number; onChange: (angle: number) => void }) {
  const dragging = useRef(false);
  const aim = (ev: React.PointerEvent<SVGSVGElement>) => {
    const box = ev.currentTarget.getBoundingClientRect();
    const a = dialAngle(ev.clientX - (box.left + box.width / 2), ev.clientY - (box.top + box.height / 2));
    if (a !== null && a !== angle) onChange(a);
  };
  const rad = (angle * Math.PI) / 180;
  return (
    <svg
      className="ql-shading__dial"
      viewBox="-50 -50 100 100"
      width={64}
      height={64}
      aria-hidden="true"
      onPointerDown={(ev) => { dragging.current = true; ev.currentTarget.setPointerCapture?.(ev.pointerId); aim(ev); }}
      onPointerMove={(ev) => { if (dragging.current) aim(ev); }}
      onPointerUp={() => { dragging.current = false; }}
      onPointerCancel={() => { dragging.current = false; }}
    >
      <circle r={44} fill="none" stroke="var(--color-line)" strokeWidth={3} />
      <line x1={0} y1={0} x2={Math.cos(rad) * 44} y2={-Math.sin(rad) * 44} stroke="var(--color-accent)" strokeWidth={4} />
      <circle cx={Math.cos(rad) * 44} cy={-Math.sin(rad) * 44} r={8} fill="var(--color-accent)" />
    </svg>
  );
}

export function ShadingPanel({ ctl, run }: ShadingPanelProps) {
  const review = useUiState(ctl.store, (s) => s.regionShading) as ShadingReview | null;
  if (!review) return null;
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const o = review.options;
  const set = (changes: Partial<ShadeOptions>) => updateRegionShading(ctl, changes);
  const angle = ((Math.round(o.lightAngle) % 360) + 360) % 360;
  const direction = t(`shading.dir.${(Math.round(angle / 45) * 45) % 360}`);
  const plan = review.plan;
  const slider = (id: string, label: string, value: number, min: number, max: number, onChange: (v: number) => void, text: string) => (
    <div className="ql-opt__field">
      <label className="ql-opt__label" htmlFor={id}>{label}</label>
      <div className="ql-opt__row">
        <input id={id} type="range" min={min} max={max} step={1} value={value} aria-valuetext={text} onChange={(ev) => onChange(Number(ev.target.value))} onKeyDown={(ev) => ev.stopPropagation()} />
        <span>{text}</span>
      </div>
    </div>
  );
  return (
    <section className="ql-opt ql-shading" aria-labelledby="ql-shading-title">
      <h2 id="ql-shading-title" className="ql-panel__title">{t('shading.title')}</h2>
      {plan && (
        <div className="ql-opt__row">
          <Picture review={review} after={false} label={t('shading.before')} />
          {review.show === 'after' && <Picture review={review} after label={t('shading.after')} />}
        </div>
      )}
      <div className="ql-opt__row">
        <LightDial angle={angle} onChange={(v) => set({ lightAngle: v })} />
        {slider('ql-shading-angle', t('shading.light'), angle, 0, 359, (v) => set({ lightAngle: v }), t('shading.angle', { direction, angle }))}
      </div>
      {slider('ql-shading-depth', t('shading.shadowDepth'), Math.round(o.shadowDepth * 100), 0, 100, (v) => set({ shadowDepth: v / 100 }), t('shading.percent', { n: Math.round(o.shadowDepth * 100) }))}
      {slider('ql-shading-shine', t('shading.highlightShine'), Math.round(o.highlightShine * 100), 0, 100, (v) => set({ highlightShine: v / 100 }), t('shading.percent', { n: Math.round(o.highlightShine * 100) }))}
      {slider('ql-shading-round', t('shading.roundness'), o.roundness, 1, 10, (v) => set({ roundness: v }), String(o.roundness))}
      <Segmented
        label={t('shading.newColors')}
        value={o.tonesPerColour}
        choices={[{ value: 1, label: t('shading.perColor', { count: 1 }) }, { value: 2, label: t('shading.perColor', { count: 2 }) }]}
        onChange={(n) => set({ tonesPerColour: n as 1 | 2 })}
      />
      <div role="status" className="ql-caption">
        {review.busy ? t('shading.updating') : review.error ?? (plan ? t('shading.counts', { after: plan.yarnCountAfter, before: plan.yarnCountBefore }) : '')}
      </div>
      <p className="ql-caption">{t('shading.outlineNote')}</p>
      <div className="ql-opt__row ql-opt__footer">
        <button type="button" className="ql-opt__primary" disabled={review.busy || !!review.error || !plan || plan.changes.length === 0} onClick={() => run('chart.shade.apply')}>
          {t('shading.apply')}
        </button>
        <button type="button" aria-pressed={review.show === 'before'} onClick={() => showRegionShading(ctl, review.show === 'before' ? 'after' : 'before')}>{t('shading.showFlat')}</button>
        <button type="button" onClick={() => run('chart.shade.cancel')}>{t('shading.cancel')}</button>
      </div>
    </section>
  );
}
