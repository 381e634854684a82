// The Grid step: the picture with its four corner dots, the reading mode,
// the counts, the tone and the preview of the squares as read.
import { useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import type { Quad } from '../chart-reader';
import { previewPixels, toneTransfer } from './display';
import type { ChartPhotoFlow, FlowConfig, FlowState } from './flow';
import { PixelCanvas } from './PixelCanvas';
import { Loupe } from './Loupe';
import type { Words } from './draft';

const CORNERS = ['tl', 'tr', 'br', 'bl'] as const;
const clamp01 = (v: number) => Math.min(1, Math.max(0, v));
/** The size of the display copy in its own pixels. */
const displaySize = (frame: { width: number; height: number; display: CanvasImageSource | null }) => {
  const d = frame.display as { width?: number; height?: number } | null;
  return { width: typeof d?.width === 'number' && d.width > 0 ? d.width : frame.width, height: typeof d?.height === 'number' && d.height > 0 ? d.height : frame.height };
};

interface Props { flow: ChartPhotoFlow; state: FlowState; t: Words; config: FlowConfig; onChooseAnother(): void }

export function GridStep({ flow, state, t, config, onChooseAnother }: Props) {
  const { frame, result, readError, updating } = state;
  const stage = useRef<HTMLDivElement | null>(null);
  const [choosingMode, setChoosingMode] = useState(false);
  const [dragging, setDragging] = useState<number | null>(null);
  const noGrid = readError === 'noGrid' || (!result && readError !== null);
  const mode = state.options.mode ?? result?.mode ?? 'color';
  const counts = flow.counts();
  const tone = toneTransfer(state.options.brightness, state.options.contrast);

  const moveCorner = (i: number, x: number, y: number): Quad => state.corners.map((p, k) => (k === i ? [clamp01(x), clamp01(y)] : p)) as unknown as Quad;
  const onKey = (i: number) => (e: KeyboardEvent<HTMLButtonElement>) => {
    const step = e.shiftKey ? 0.02 : 0.005;
    const d = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] }[e.key];
    if (!d) return;
    e.preventDefault();
    const [x, y] = state.corners[i]!;
    flow.placeCorners(moveCorner(i, x + d[0]!, y + d[1]!));
  };
  const drag = (i: number) => ({
    onPointerDown: (e: PointerEvent<HTMLButtonElement>) => {
      e.currentTarget.setPointerCapture?.(e.pointerId);
      setDragging(i);
    },
    onPointerMove: (e: PointerEvent<HTMLButtonElement>) => {
      if (!e.currentTarget.hasPointerCapture?.(e.pointerId) || !stage.current) return;
      const box = stage.current.getBoundingClientRect();
      flow.moveCorners(moveCorner(i, (e.clientX - box.left) / box.width, (e.clientY - box.top) / box.height));
    },
    onPointerUp: (e: PointerEvent<HTMLButtonElement>) => {
      if (!e.currentTarget.hasPointerCapture?.(e.pointerId)) return;
      e.currentTarget.releasePointerCapture(e.pointerId);
      setDragging(null);
      flow.placeCorners(flow.getSnapshot().corners);
    },
  });

  return (
    <div className="ql-chartphoto__grid">
      <section className="ql-chartphoto__picture" aria-label={t('chartPhoto.photo')}>
        <svg width="0" height="0" aria-hidden="true" style={{ position: 'absolute' }}>
          <filter id="ql-chartphoto-tone">
            <feComponentTransfer>
              <feFuncR type="linear" slope={tone.slope} intercept={tone.intercept} />
              <feFuncG type="linear" slope={tone.slope} intercept={tone.intercept} />
              <feFuncB type="linear" slope={tone.slope} intercept={tone.intercept} />
            </feComponentTransfer>
          </filter>
        </svg>
        {frame && (
          <div ref={stage} className="ql-chartphoto__stage">
            <PixelCanvas width={frame.width} height={frame.height} picture={frame.display} label={t('chartPhoto.photo')} style={{ filter: 'url(#ql-chartphoto-tone)' }} />
            {CORNERS.map((name, i) => (
              <button
                key={name}
                type="button"
                className="ql-chartphoto__corner"
                style={{ left: `${state.corners[i]![0] * 100}%`, top: `${state.corners[i]![1] * 100}%` }}
                aria-label={t('chartPhoto.grid.dragCorner', { corner: t(`chartPhoto.grid.corner.${name}`) })}
                onKeyDown={onKey(i)}
                {...drag(i)}
              />
            ))}
            {dragging !== null && frame.display && (
              <Loupe picture={frame.display} width={displaySize(frame).width} height={displaySize(frame).height} x={state.corners[dragging]![0]} y={state.corners[dragging]![1]} />
            )}
          </div>
        )}
      </section>
      <section className="ql-chartphoto__side">
        {noGrid ? (
          <div role="alert">
            <h2>{t('chartPhoto.grid.noGridTitle')}</h2>
            <p>{t('chartPhoto.grid.noGridBody')}</p>
            <p>{t('chartPhoto.grid.noGridHint')}</p>
            <button type="button" onClick={onChooseAnother}>{t('chartPhoto.grid.chooseAnother')}</button>
          </div>
        ) : (
          <>
            <h2>{t('chartPhoto.grid.question')}</h2>
            <p>{t('chartPhoto.grid.straightened')}</p>
            {result && <p aria-live="polite">{t('chartPhoto.grid.weFound', { cols: result.grid.cols, rows: result.grid.rows })}</p>}
            {state.confirmCount && <p className="ql-chartphoto__warn">{t('chartPhoto.grid.confirmCount')}</p>}
            <p className="ql-chartphoto__hint">{t('chartPhoto.grid.hint')}</p>
          </>
        )}
        <p>
          {t(`chartPhoto.grid.has.${mode}`)}
          {mode === 'symbol' && config.symbolPhoto && <span className="ql-badge">{t('chartPhoto.beta')}</span>}{' '}
          <button type="button" aria-expanded={choosingMode} onClick={() => setChoosingMode((v) => !v)}>{t('chartPhoto.change')}</button>
        </p>
        {choosingMode && (
          <div role="radiogroup" aria-label={t('chartPhoto.change')} className="ql-chartphoto__tiles">
            {(['symbol', 'color', 'both'] as const).map((m) => (
              <button key={m} type="button" role="radio" aria-checked={m === mode} onClick={() => { flow.setOptions({ mode: m === 'both' ? 'color' : m }); setChoosingMode(false); }}>
                {t(`chartPhoto.grid.mode.${m}`)}
              </button>
            ))}
          </div>
        )}
        {counts && (
          <div className="ql-chartphoto__counts">
            {(['cols', 'rows'] as const).map((axis) => {
              const label = t(axis === 'cols' ? 'chartPhoto.grid.across' : 'chartPhoto.grid.down');
              return (
                <div key={axis} role="group" aria-label={label}>
                  <span>{label}</span>
                  <button type="button" aria-label={`${label}: ${t('chartPhoto.grid.fewer')}`} disabled={counts[axis] <= 1} onClick={() => flow.changeCount(axis, -1)}>−</button>
                  <output>{counts[axis]}</output>
                  <button type="button" aria-label={`${label}: ${t('chartPhoto.grid.more')}`} onClick={() => flow.changeCount(axis, 1)}>+</button>
                </div>
              );
            })}
          </div>
        )}
        <div className="ql-chartphoto__tone">
          {(['brightness', 'contrast'] as const).map((name) => (
            <label key={name}>
              {t(`chartPhoto.grid.${name}`)}
              <input type="range" min={-100} max={100} value={state.options[name] ?? 0} onChange={(e) => flow.setOptions({ [name]: Number(e.target.value) })} />
            </label>
          ))}
          <button type="button" onClick={() => flow.setOptions({ brightness: 0, contrast: 0 })}>{t('chartPhoto.grid.resetTone')}</button>
        </div>
        <figure className="ql-chartphoto__preview">
          <figcaption>{t('chartPhoto.preview')}{updating && <span aria-live="polite"> · {t('chartPhoto.updating')}</span>}</figcaption>
          {result ? (
            <PixelCanvas width={result.grid.cols} height={result.grid.rows} pixels={previewPixels(result)} label={t('chartPhoto.preview')} className="ql-chartphoto__pixels" />
          ) : (
            <p>{t('chartPhoto.grid.emptyPreview')}</p>
          )}
        </figure>
        <button type="button" className="ql-button ql-button--primary" disabled={!flow.canLeaveGrid()} onClick={() => flow.gridNext()}>
          {t('chartPhoto.next.key')}
        </button>
      </section>
    </div>
  );
}
