/**
 * The size form inside the chart section: width, height and where the rows
 * and columns are added or removed, chosen on a 3 × 3 grid of anchors that
 * arrow keys move around.
 */
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { EditorController } from '../canvas/controller';
import { ANCHORS, anchorKey, DEFAULT_ANCHOR, readSize, SIZE_LIMIT } from './chart-section';
import { resizeChart, type Anchor } from '../tools/chart-size';

const sameAnchor = (a: Anchor, b: Anchor) => a.x === b.x && a.y === b.y;

export function ChartSizeForm({ ctl, onDone }: { ctl: EditorController; onDone: () => void }) {
  const { cols, rows } = ctl.doc.pattern.grid;
  const [width, setWidth] = useState(String(cols));
  const [height, setHeight] = useState(String(rows));
  const [anchor, setAnchor] = useState<Anchor>(DEFAULT_ANCHOR);
  const gridRef = useRef<HTMLDivElement | null>(null);
  const firstRef = useRef<HTMLInputElement | null>(null);
  const moved = useRef(false);
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const cellsPlural = t(`noun.cellsPlural.${ctl.doc.pattern.craft}`);
  const w = readSize(width, SIZE_LIMIT), h = readSize(height, SIZE_LIMIT);
  const valid = w.value !== null && h.value !== null;

  useEffect(() => firstRef.current?.focus({ preventScroll: true }), []);
  // The focused anchor follows the chosen one after a key press.
  useEffect(() => {
    if (!moved.current) return;
    moved.current = false;
    gridRef.current?.querySelector<HTMLButtonElement>('[aria-checked="true"]')?.focus();
  }, [anchor]);

  const apply = () => {
    if (!valid) return;
    resizeChart(ctl, w.value!, h.value!, anchor);
    onDone();
  };
  const onGridKey = (ev: KeyboardEvent<HTMLDivElement>) => {
    const next = anchorKey(anchor, ev.key);
    if (!next) return;
    ev.preventDefault();
    ev.stopPropagation();
    moved.current = true;
    setAnchor(next);
  };
  const onFormKey = (ev: KeyboardEvent<HTMLDivElement>) => {
    if (ev.key === 'Escape') {
      ev.preventDefault();
      ev.stopPropagation();
      onDone();
    } else if (ev.key === 'Enter' && (ev.target as HTMLElement).tagName === 'INPUT') {
      ev.preventDefault();
      apply();
    }
  };

  return (
    <div className="ql-chartsize" role="group" aria-label={t('sizeForm.title')} onKeyDown={onFormKey}>
      <div className="ql-chartsize__fields">
        {([['width', width, setWidth, w], ['height', height, setHeight, h]] as const).map(([name, text, set, read], n) => (
          <label key={name}>
            {t(`sizeForm.${name}`)}
            <input
              ref={n === 0 ? firstRef : undefined}
              inputMode="numeric"
              value={text}
              aria-invalid={read.problem ? true : undefined}
              aria-describedby={read.problem ? 'ql-chartsize-error' : undefined}
              onFocus={(ev) => ev.currentTarget.select()}
              onChange={(ev) => set(ev.target.value)}
            />
          </label>
        ))}
      </div>
      {!valid && (
        <p id="ql-chartsize-error" className="ql-field-error" role="alert">{t('sizeForm.tooBig', { max: SIZE_LIMIT, cellsPlural })}</p>
      )}
      <div className="ql-chartsize__anchor-label" id="ql-chartsize-anchor">{t('sizeForm.anchor')}</div>
      <div ref={gridRef} className="ql-chartsize__anchors" role="radiogroup" aria-labelledby="ql-chartsize-anchor" data-keys="local" onKeyDown={onGridKey}>
        {ANCHORS.map(({ anchor: a, key }) => {
          const checked = sameAnchor(a, anchor);
          return (
            <button
              key={key}
              type="button"
              role="radio"
              aria-checked={checked}
              aria-label={t(`sizeForm.anchor.${key}`)}
              title={t(`sizeForm.anchor.${key}`)}
              tabIndex={checked ? 0 : -1}
              className="ql-chartsize__cell"
              onClick={() => setAnchor(a)}
            >
              <span aria-hidden="true" className={checked ? 'ql-chartsize__dot ql-chartsize__dot--on' : 'ql-chartsize__dot'} />
            </button>
          );
        })}
      </div>
      <div className="ql-chartsize__actions">
        <button type="button" onClick={onDone}>{t('sizeForm.cancel')}</button>
        <button type="button" className="ql-primary" disabled={!valid || !ctl.canEdit()} onClick={apply}>{t('sizeForm.apply')}</button>
      </div>
    </div>
  );
}
