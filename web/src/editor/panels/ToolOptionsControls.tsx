/**
 * The small controls the option panels are made of: a row of choices that
 * behaves as a radio group (arrow keys move and choose, wrapping), a switch,
 * and the current-colour row.
 */
import { useRef, type KeyboardEvent, type ReactNode } from 'react';
import type { EditorController } from '../canvas/controller';
import { currentColorChip, openColorPatch } from './tool-options';
import './option-panels.css';

export interface Choice<T> {
  value: T;
  label: string;
  /** Shown under the row while this choice is chosen. */
  help?: string;
  disabled?: boolean;
  /** Why it is disabled (the tool tip). */
  reason?: string;
}

/** The next enabled index from `at` in a direction, wrapping; `at` itself when none other is enabled. */
export function cycleChoice(enabled: readonly boolean[], at: number, step: 1 | -1): number {
  const n = enabled.length;
  for (let k = 1; k <= n; k++) {
    const i = (((at + step * k) % n) + n) % n;
    if (enabled[i]) return i;
  }
  return at;
}

export function Segmented<T extends string | number>({
  label, choices, value, onChange, disabled = false, tiles = false,
}: { label: string; choices: readonly Choice<T>[]; value: T; onChange: (value: T) => void; disabled?: boolean; tiles?: boolean }) {
  const refs = useRef<(HTMLButtonElement | null)[]>([]);
  const at = choices.findIndex((c) => c.value === value);
  const usable = choices.map((c) => !c.disabled && !disabled);
  const onKeyDown = (ev: KeyboardEvent<HTMLDivElement>) => {
    const from = Math.max(0, choices.findIndex((c) => c.value === value));
    let next: number | null = null;
    if (ev.key === 'ArrowRight' || ev.key === 'ArrowDown') next = cycleChoice(usable, from, 1);
    else if (ev.key === 'ArrowLeft' || ev.key === 'ArrowUp') next = cycleChoice(usable, from, -1);
    if (next === null) return;
    ev.preventDefault();
    ev.stopPropagation();
    if (!usable[next]) return;
    onChange(choices[next]!.value);
    refs.current[next]?.focus();
  };
  const help = choices[at]?.help;
  return (
    <div className="ql-opt__field">
      <span className="ql-opt__label">{label}</span>
      <div role="radiogroup" aria-label={label} className={`ql-opt__segmented${tiles ? ' ql-opt__segmented--tiles' : ''}`} onKeyDown={onKeyDown}>
        {choices.map((c, i) => (
          <button
            key={String(c.value)}
            ref={(el) => { refs.current[i] = el; }}
            type="button"
            role="radio"
            aria-checked={i === at}
            tabIndex={i === at || (at < 0 && i === 0) ? 0 : -1}
            disabled={disabled || c.disabled}
            title={c.disabled ? c.reason : undefined}
            onClick={() => onChange(c.value)}
          >
            {c.label}
          </button>
        ))}
      </div>
      {help && <p className="ql-caption">{help}</p>}
    </div>
  );
}

export function Switch({ label, checked, onChange, disabled = false }: { label: string; checked: boolean; onChange: (on: boolean) => void; disabled?: boolean }) {
  return (
    <label className="ql-opt__switch">
      <input type="checkbox" role="switch" checked={checked} disabled={disabled} onChange={(ev) => onChange(ev.target.checked)} />
      {label}
    </label>
  );
}

/** "Color": the current colour as a chip that opens it, or the text for no colour. */
export function ColorRow({ ctl, noneKey }: { ctl: EditorController; noneKey: 'opt.color.none' | 'opt.color.pickFirst' }) {
  const chip = currentColorChip(ctl);
  return (
    <div className="ql-opt__field">
      <span className="ql-opt__label">{ctl.t('opt.color')}</span>
      {chip ? (
        <button
          type="button"
          className="ql-opt__chip"
          aria-label={ctl.t('opt.color.chip', { name: chip.name, letter: chip.letter })}
          onClick={() => ctl.store.set(openColorPatch(chip.key))}
        >
          <span className="ql-swatch__chip" style={{ background: `rgb(${chip.rgb.r}, ${chip.rgb.g}, ${chip.rgb.b})` }} aria-hidden="true" />
          <span>{chip.name}</span>
          <span className="ql-opt__letter">{chip.letter}</span>
        </button>
      ) : (
        <p className="ql-caption">{ctl.t(noneKey)}</p>
      )}
    </div>
  );
}

export function PanelHead({ title, hint, children }: { title: string; hint?: string; children?: ReactNode }) {
  return (
    <div className="ql-opt__head">
      <h2 className="ql-panel__title">{title}{children}</h2>
      {hint && <p className="ql-caption">{hint}</p>}
    </div>
  );
}
