// A radio group of tiles: one tab stop, arrow keys move the choice and the
// focus with it (left and right reversed in right-to-left layouts).
import { useRef, type KeyboardEvent, type ReactNode } from 'react';

export interface RadioOption {
  id: string;
  label: string;
  detail?: ReactNode;
  disabled?: boolean;
}

export interface RadioGroupProps {
  label: string;
  options: readonly RadioOption[];
  value: string;
  onChange(id: string): void;
  className?: string;
  /** Options drawn in sections, each with its heading; the keys still walk them all. */
  sections?: readonly { label: string; ids: readonly string[] }[];
}

function isRtl(el: Element | null): boolean {
  return !!el && getComputedStyle(el).direction === 'rtl';
}

/** The next enabled option from `from` in direction `step`, wrapping. */
export function nextOption(options: readonly RadioOption[], from: number, step: 1 | -1): number {
  const n = options.length;
  for (let i = 1; i <= n; i++) {
    const at = (from + step * i + n * n) % n;
    if (!options[at]!.disabled) return at;
  }
  return from;
}

export function RadioGroup({ label, options, value, onChange, className, sections }: RadioGroupProps) {
  const ref = useRef<HTMLDivElement | null>(null);
  const current = Math.max(0, options.findIndex((o) => o.id === value));

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    let step: 1 | -1 | 0 = 0;
    const rtl = isRtl(ref.current);
    if (e.key === 'ArrowDown') step = 1;
    else if (e.key === 'ArrowUp') step = -1;
    else if (e.key === 'ArrowRight') step = rtl ? -1 : 1;
    else if (e.key === 'ArrowLeft') step = rtl ? 1 : -1;
    if (!step || e.altKey || e.ctrlKey || e.metaKey) return;
    e.preventDefault();
    e.stopPropagation();
    const next = options[nextOption(options, current, step)]!;
    onChange(next.id);
    ref.current?.querySelector<HTMLElement>(`[data-option="${CSS.escape(next.id)}"]`)?.focus();
  };

  const tile = (o: RadioOption) => (
    <div
      key={o.id}
      role="radio"
      data-option={o.id}
      aria-checked={o.id === value}
      aria-disabled={o.disabled || undefined}
      tabIndex={options[current]?.id === o.id ? 0 : -1}
      className="ql-radio-tile"
      onClick={() => !o.disabled && onChange(o.id)}
      onKeyDown={(e) => {
        if (e.key === ' ' && !o.disabled && o.id !== value) {
          e.preventDefault();
          onChange(o.id);
        }
      }}
    >
      <span className="ql-radio-tile__label">{o.label}</span>
      {o.detail && <span className="ql-radio-tile__detail">{o.detail}</span>}
    </div>
  );

  const byId = new Map(options.map((o) => [o.id, o]));
  return (
    <div ref={ref} role="radiogroup" aria-label={label} className={`ql-radio-group ${className ?? ''}`} onKeyDown={onKeyDown}>
      {sections
        ? sections.map((s) => (
            <div key={s.label} role="group" aria-label={s.label} className="ql-radio-group__section">
              <div className="ql-radio-group__heading" aria-hidden="true">
                {s.label}
              </div>
              <div className="ql-radio-group__tiles">{s.ids.map((id) => byId.get(id)).filter((o): o is RadioOption => !!o).map(tile)}</div>
            </div>
          ))
        : options.map(tile)}
    </div>
  );
}
