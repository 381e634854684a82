/**
 * "Pick a color": the twenty starter colours, hex and RGB fields, a way to
 * pick from the chart, and "Add this color". Opened from a colour's replace or
 * merge list it answers with the chosen colour instead of adding blindly.
 */
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { parseHex, rgbToHex, type Rgb } from '../../core';
import type { EditorController } from '../canvas/controller';
import { addColor, automaticName, namedColor, STARTER_COLORS } from '../palette-ops';
import { useUiState } from '../react-bindings';

/** A typed hex colour: 3 or 6 hex digits, with or without "#". */
export function readHex(text: string): Rgb | null {
  const body = text.trim().replace(/^#/, '');
  if (!/^([0-9a-f]{3}|[0-9a-f]{6})$/i.test(body)) return null;
  return parseHex(body.length === 3 ? body.split('').map((c) => c + c).join('') : body);
}

/** Typed R, G and B: whole numbers 0–255. */
export function readRgb(parts: readonly string[]): Rgb | null {
  const n = parts.map((p) => (/^\s*\d{1,3}\s*$/.test(p) ? Number(p) : NaN));
  if (n.length !== 3 || n.some((v) => !(v >= 0 && v <= 255))) return null;
  return { r: n[0]!, g: n[1]!, b: n[2]! };
}

export interface AddColorProps {
  ctl: EditorController;
  /** When given, the chosen colour goes here instead of being added as is (replace or merge lists). */
  onChoose?: (rgb: Rgb) => void;
  onClose?: () => void;
}

export function AddColorPopover({ ctl, onChoose, onClose }: AddColorProps) {
  const seed = useUiState(ctl.store, (s) => s.addColorSeed) as Rgb | null;
  const start = seed ?? namedColor(STARTER_COLORS[0]!);
  const [rgb, setRgb] = useState<Rgb>(start);
  const [hex, setHex] = useState(rgbToHex(start));
  const [parts, setParts] = useState([String(start.r), String(start.g), String(start.b)]);
  const [hexError, setHexError] = useState(false);
  const [rgbError, setRgbError] = useState(false);
  const firstRef = useRef<HTMLButtonElement | null>(null);
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  useEffect(() => firstRef.current?.focus(), []);

  const choose = (next: Rgb) => {
    setRgb(next);
    setHex(rgbToHex(next));
    setParts([String(next.r), String(next.g), String(next.b)]);
    setHexError(false);
    setRgbError(false);
  };
  const close = () => {
    ctl.store.set({ addColorOpen: false, addColorSeed: null });
    onClose?.();
  };
  const accept = () => {
    if (onChoose) onChoose(rgb);
    else addColor(ctl, rgb);
    close();
  };
  const fromChart = () => {
    ctl.store.set({ addColorOpen: false, addColorSeed: null, pickTarget: { kind: 'add' } });
    ctl.setTool('pick');
  };
  const onKeyDown = (ev: KeyboardEvent<HTMLDivElement>) => {
    if (ev.key !== 'Escape') return;
    ev.preventDefault();
    ev.stopPropagation();
    close();
  };
  const name = (id: string) => ctl.t(`colorName.${id}`);

  return (
    <div className="ql-popover ql-addcolor" role="dialog" aria-modal="false" aria-label={t('addColor.title')} onKeyDown={onKeyDown}>
      <h2 className="ql-panel__title">{t('addColor.title')}</h2>
      <fieldset className="ql-addcolor__starters">
        <legend>{t('addColor.starters')}</legend>
        {STARTER_COLORS.map((id, n) => {
          const c = namedColor(id);
          return (
            <button
              key={id}
              ref={n === 0 ? firstRef : undefined}
              type="button"
              className="ql-addcolor__starter"
              aria-label={name(id)}
              aria-pressed={c.r === rgb.r && c.g === rgb.g && c.b === rgb.b}
              title={name(id)}
              style={{ background: `rgb(${c.r}, ${c.g}, ${c.b})` }}
              onClick={() => choose(c)}
            />
          );
        })}
      </fieldset>
      <div className="ql-addcolor__preview" style={{ background: `rgb(${rgb.r}, ${rgb.g}, ${rgb.b})` }} aria-hidden="true" />
      <label>
        {t('addColor.hex')}
        <input
          value={hex}
          aria-invalid={hexError || undefined}
          onChange={(ev) => {
            setHex(ev.target.value);
            const read = readHex(ev.target.value);
            setHexError(read === null);
            if (read) {
              setRgb(read);
              setParts([String(read.r), String(read.g), String(read.b)]);
            }
          }}
        />
      </label>
      {hexError && <p className="ql-field-error" role="alert">{t('addColor.hexInvalid')}</p>}
      <div className="ql-addcolor__rgb">
        {(['R', 'G', 'B'] as const).map((channel, i) => (
          <label key={channel}>
            {channel}
            <input
              inputMode="numeric"
              value={parts[i]}
              aria-invalid={rgbError || undefined}
              onChange={(ev) => {
                const next = parts.map((p, j) => (j === i ? ev.target.value : p));
                setParts(next);
                const read = readRgb(next);
                setRgbError(read === null);
                if (read) {
                  setRgb(read);
                  setHex(rgbToHex(read));
                  setHexError(false);
                }
              }}
            />
          </label>
        ))}
      </div>
      {rgbError && <p className="ql-field-error" role="alert">{t('addColor.rgbInvalid')}</p>}
      <p className="ql-caption">{t('addColor.approximate')}</p>
      <p className="ql-caption" aria-live="polite">{automaticName(ctl.doc.pattern, rgb, name)}</p>
      <div className="ql-popover__actions">
        <button type="button" onClick={fromChart}>{t('addColor.fromChart')}</button>
        <button type="button" onClick={close}>{t('addColor.close')}</button>
        <button type="button" className="ql-primary" disabled={hexError || rgbError || !ctl.canEdit()} onClick={accept}>
          {onChoose ? t('addColor.use') : t('addColor.add')}
        </button>
      </div>
    </div>
  );
}
