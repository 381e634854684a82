/** A labelled row of palette swatches to choose one colour from, as radio buttons; extra buttons may follow. */
import type { ReactNode } from 'react';
import type { PaletteEntry } from '../../core';

export interface ColorSwatchGroupProps {
  id: string;
  label: string;
  colors: readonly PaletteEntry[];
  checkedKey: number;
  nameOf: (entry: PaletteEntry) => string;
  onPick: (key: number) => void;
  children?: ReactNode;
}

export function ColorSwatchGroup({ id, label, colors, checkedKey, nameOf, onPick, children }: ColorSwatchGroupProps) {
  return (
    <div className="ql-opt__field">
      <span className="ql-opt__label" id={id}>{label}</span>
      <div className="ql-outline__swatches" role="radiogroup" aria-labelledby={id}>
        {colors.map((e) => (
          <button
            key={e.key}
            type="button"
            role="radio"
            aria-checked={checkedKey === e.key}
            aria-label={nameOf(e)}
            title={nameOf(e)}
            className="ql-outline__swatch"
            style={{ background: `rgb(${e.rgb.r}, ${e.rgb.g}, ${e.rgb.b})` }}
            onClick={() => onPick(e.key)}
          />
        ))}
        {children}
      </div>
    </div>
  );
}
