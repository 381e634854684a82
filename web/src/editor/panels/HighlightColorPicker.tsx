/**
 * The Highlight colour: the colour itself ("Own color"), one of eight strong
 * presets, or a colour of the user's own. The host keeps the choice across
 * charts; the editor only asks it to change.
 */
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { rgbToHex, type Rgb } from '../../core';
import { readHex } from './AddColorPopover';
import type { EditorController } from '../canvas/controller';
import './yarn-layers.css';

export const HIGHLIGHT_PRESETS: readonly { id: string; rgb: Rgb }[] = [
  ['hotPink', 255, 20, 147], ['lime', 163, 230, 20], ['cyan', 6, 214, 227], ['orange', 255, 140, 0],
  ['yellow', 250, 220, 20], ['red', 220, 30, 40], ['violet', 140, 60, 230], ['black', 20, 20, 20],
].map(([id, r, g, b]) => Object.freeze({ id: id as string, rgb: Object.freeze({ r: r as number, g: g as number, b: b as number }) }));

const same = (a: Rgb | null | undefined, b: Rgb | null | undefined) => !!a && !!b && a.r === b.r && a.g === b.g && a.b === b.b;

export function HighlightColorPicker({ ctl, onClose }: { ctl: EditorController; onClose: () => void }) {
  const host = ctl.props.spotlightColor;
  const chosen = host?.value ?? null;
  const isPreset = HIGHLIGHT_PRESETS.some((p) => same(p.rgb, chosen));
  const [custom, setCustom] = useState(chosen !== null && !isPreset);
  const [hex, setHex] = useState(rgbToHex(chosen ?? HIGHLIGHT_PRESETS[0]!.rgb));
  const firstRef = useRef<HTMLButtonElement | null>(null);
  const t = (key: string) => ctl.t(key);
  useEffect(() => firstRef.current?.focus(), []);

  const choose = (value: Rgb | null) => {
    host?.onChange(value ? { r: value.r, g: value.g, b: value.b } : null);
    onClose();
  };
  const onKeyDown = (ev: KeyboardEvent<HTMLDivElement>) => {
    if (ev.key !== 'Escape') return;
    ev.preventDefault();
    ev.stopPropagation();
    onClose();
  };
  const typed = readHex(hex);
  const swatch = (rgb: Rgb) => ({ background: `rgb(${rgb.r}, ${rgb.g}, ${rgb.b})` });

  return (
    <div className="ql-popover ql-highlight-picker" role="dialog" aria-modal="false" aria-label={t('palette.highlight.color')} onKeyDown={onKeyDown}>
      <div role="radiogroup" aria-label={t('palette.highlight.color')} className="ql-highlight-picker__choices">
        <button ref={firstRef} type="button" role="radio" aria-checked={chosen === null} onClick={() => choose(null)}>
          {t('palette.highlight.own')}
        </button>
        {HIGHLIGHT_PRESETS.map((p) => (
          <button key={p.id} type="button" role="radio" aria-checked={same(p.rgb, chosen)} onClick={() => choose(p.rgb)}>
            <span className="ql-swatch__chip" style={swatch(p.rgb)} aria-hidden="true" />
            {t(`palette.highlight.${p.id}`)}
          </button>
        ))}
        <button type="button" role="radio" aria-checked={chosen !== null && !isPreset} aria-expanded={custom} onClick={() => setCustom(true)}>
          {t('palette.highlight.custom')}
        </button>
      </div>
      {custom && (
        <div className="ql-highlight-picker__custom">
          <input type="color" aria-label={t('palette.highlight.custom')} value={typed ? rgbToHex(typed) : '#000000'} onChange={(ev) => setHex(ev.target.value)} />
          <label>
            {t('addColor.hex')}
            <input value={hex} aria-invalid={typed === null || undefined} onChange={(ev) => setHex(ev.target.value)} />
          </label>
          {typed === null && <p className="ql-field-error" role="alert">{t('addColor.hexInvalid')}</p>}
          <button type="button" className="ql-primary" disabled={typed === null} onClick={() => typed && choose(typed)}>
            {t('palette.highlight.addCustom')}
          </button>
        </div>
      )}
    </div>
  );
}
