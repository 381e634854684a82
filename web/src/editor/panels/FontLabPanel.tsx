/**
 * The font maker: the letter groups and characters, the pen, the drawing
 * grid (pointer and keys), the letter's width, the font's metrics, the
 * preview, and saving or closing (with the question for unsaved changes).
 */
import { useEffect, useId, useRef, type KeyboardEvent, type PointerEvent } from 'react';
import { CHAR_GROUPS, stitchFonts, commonWidth, coverage, fitGlyph, layoutStitchFont, lowercaseFromCapitals, renameFont, sameWidth, setGlyph, setMetrics, trimAll, trimGlyph, type CharGroup } from '../../lettering';
import type { EditorController } from '../canvas/controller';
import {
  beginStroke, cellAt, chooseChar, chooseGroup, clearLetter, closeFontLab, closeFontStart, currentGlyph, newFont, startFromSharedFont, endStroke, fontLabOf, moveCursor, paintCell, redoFontLab,
  saveAndClose, saveFont, toggleAtCursor, undoFontLab, updateFontLab, changeFont, type Pen,
} from '../font-lab';
import { useUiState } from '../react-bindings';
import { PanelHead, Segmented, Switch } from './ToolOptionsControls';

const CELL_PX = 18;
const INK = ['transparent', 'rgb(47, 60, 86)', 'rgb(178, 74, 62)'];

function NumberField({ label, value, min, max, onChange }: { label: string; value: number; min: number; max: number; onChange: (n: number) => void }) {
  const id = useId();
  return (
    <div className="ql-opt__field">
      <label className="ql-opt__label" htmlFor={id}>{label}</label>
      <input id={id} type="number" min={min} max={max} step={1} value={value} onChange={(e) => {
        const n = Number(e.target.value);
        if (e.target.value !== '' && Number.isFinite(n)) onChange(n);
      }} />
    </div>
  );
}

/** Where a new font begins: nothing, a copy of a built-in stitch font, or a font someone shared. */
function FontStartPanel({ ctl }: { ctl: EditorController }) {
  const first = useRef<HTMLButtonElement>(null);
  useEffect(() => first.current?.focus(), []);
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  return (
    <section
      className="ql-font-lab"
      aria-label={t('cmd.objects.newFont')}
      onKeyDown={(ev) => {
        if (ev.key !== 'Escape') return;
        ev.preventDefault();
        ev.stopPropagation();
        closeFontStart(ctl);
      }}
    >
      <PanelHead title={t('cmd.objects.newFont')} />
      <div className="ql-font-lab__starts">
        <button ref={first} type="button" onClick={() => void newFont(ctl)}>{t('font.start.nothing')}</button>
        {stitchFonts.list.map((f) => (
          <button key={f.id} type="button" onClick={() => void newFont(ctl, f.id)}>{t('font.start.from', { name: f.name })}</button>
        ))}
        <button type="button" onClick={() => void startFromSharedFont(ctl)}>{t('font.import')}</button>
        <button type="button" onClick={() => closeFontStart(ctl)}>{t('font.lab.cancel')}</button>
      </div>
    </section>
  );
}

export function FontLabPanel({ ctl }: { ctl: EditorController }) {
  useUiState(ctl.store, (s) => s.fontLab);
  const starting = useUiState(ctl.store, (s) => s.fontStartOpen);
  const ids = { name: useId(), sample: useId(), hint: useId() };
  const stroke = useRef<0 | 1 | 2 | null>(null);
  const lab = fontLabOf(ctl);
  if (!lab) return starting ? <FontStartPanel ctl={ctl} /> : null;
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const { font } = lab;
  const glyph = currentGlyph(lab);
  const drawn = Object.prototype.hasOwnProperty.call(font.glyphs, lab.char);
  const groupChars = CHAR_GROUPS.find((g) => g.id === lab.group)?.chars ?? [];
  const preview = layoutStitchFont(font, 1, { text: lab.sample, letterSpacing: 0, lineSpacing: 0, align: 'left' });
  const previewEmpty = !preview.cells.some((v) => v !== 0);
  const notDrawn = [...new Set([...lab.sample].filter((ch) => ch.trim() !== '' && !Object.prototype.hasOwnProperty.call(font.glyphs, ch)))];

  const cellFromPointer = (ev: PointerEvent<HTMLDivElement>) => {
    const box = ev.currentTarget.getBoundingClientRect();
    return { col: Math.floor((ev.clientX - box.left) / CELL_PX), row: Math.floor((ev.clientY - box.top) / CELL_PX) };
  };
  const onGridKey = (ev: KeyboardEvent<HTMLDivElement>) => {
    const moves: Record<string, [number, number]> = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    const mod = ev.ctrlKey || ev.metaKey;
    if (mod && ev.key.toLowerCase() === 'z') {
      if (ev.shiftKey) redoFontLab(ctl);
      else undoFontLab(ctl);
    } else if (mod && ev.key.toLowerCase() === 'y') redoFontLab(ctl);
    else if (moves[ev.key]) moveCursor(ctl, ...moves[ev.key]!);
    else if (ev.key === ' ' || ev.key === 'Enter') toggleAtCursor(ctl);
    else if (ev.key === 'Backspace' || ev.key === 'Delete') paintCell(ctl, lab.cursor.col, lab.cursor.row, 0);
    else return;
    ev.preventDefault();
    ev.stopPropagation();
  };
  const cellState = (v: number | null) => (v === 1 ? 'main' : v === 2 ? 'accent' : 'empty');

  return (
    <section className="ql-font-lab" aria-label={t('font.lab.title')}>
      <PanelHead title={t('font.lab.title')} />
      <div className="ql-opt__field">
        <label className="ql-opt__label" htmlFor={ids.name}>{t('font.lab.name')}</label>
        <input id={ids.name} type="text" maxLength={60} value={font.name} onChange={(e) => changeFont(ctl, (f) => renameFont(f, e.target.value))} />
      </div>
      <Segmented
        label={t('font.lab.group')}
        value={lab.group}
        choices={CHAR_GROUPS.map((g) => ({ value: g.id, label: t(`font.lab.group.${g.id}`) }))}
        onChange={(v: CharGroup) => chooseGroup(ctl, v)}
      />
      <div className="ql-font-lab__chars" role="group" aria-label={t('font.lab.chars')}>
        {groupChars.map((ch) => (
          <button
            key={ch}
            type="button"
            aria-pressed={ch === lab.char}
            aria-label={t('font.lab.char', { char: ch, state: Object.prototype.hasOwnProperty.call(font.glyphs, ch) ? 'drawn' : 'none' })}
            onClick={() => chooseChar(ctl, ch)}
          >
            {ch}
          </button>
        ))}
      </div>
      <Segmented
        label={t('font.lab.pen')}
        value={lab.pen}
        choices={(['main', 'accent', 'erase'] as Pen[]).map((p) => ({ value: p, label: t(`font.lab.pen.${p}`) }))}
        onChange={(v: Pen) => updateFontLab(ctl, { pen: v })}
      />
      <div
        className="ql-font-lab__grid"
        role="grid"
        tabIndex={0}
        aria-label={t('font.lab.grid', { char: lab.char })}
        aria-describedby={ids.hint}
        aria-activedescendant={`font-lab-cell-${lab.cursor.row}-${lab.cursor.col}`}
        style={{ width: glyph.width * CELL_PX, height: glyph.rows.length * CELL_PX }}
        onKeyDown={onGridKey}
        onPointerDown={(ev) => {
          ev.currentTarget.setPointerCapture?.(ev.pointerId);
          const at = cellFromPointer(ev);
          stroke.current = beginStroke(ctl, at.col, at.row);
        }}
        onPointerMove={(ev) => {
          if (stroke.current === null) return;
          const at = cellFromPointer(ev);
          paintCell(ctl, at.col, at.row, stroke.current);
        }}
        onPointerUp={() => {
          stroke.current = null;
          endStroke(ctl);
        }}
        onPointerCancel={() => {
          stroke.current = null;
          endStroke(ctl);
        }}
      >
        {glyph.rows.map((_, r) => (
          <div key={r} role="row" className="ql-font-lab__row">
            {Array.from({ length: glyph.width }, (_, c) => {
              const v = cellAt(lab, c, r);
              const here = lab.cursor.col === c && lab.cursor.row === r;
              return (
                <span
                  key={c}
                  id={`font-lab-cell-${r}-${c}`}
                  role="gridcell"
                  aria-label={t('font.lab.cell', { row: r + 1, col: c + 1, state: cellState(v) })}
                  className={`ql-font-lab__cell${here ? ' ql-font-lab__cell--cursor' : ''}${r === font.baseline ? ' ql-font-lab__cell--base' : ''}`}
                  style={{ width: CELL_PX, height: CELL_PX, background: INK[v ?? 0] }}
                />
              );
            })}
          </div>
        ))}
      </div>
      <p className="ql-caption" id={ids.hint}>{t('font.lab.grid.hint')}</p>
      <div className="ql-draft-bar__buttons">
        <button type="button" disabled={lab.past.length === 0} onClick={() => undoFontLab(ctl)}>{t('font.lab.undo')}</button>
        <button type="button" disabled={lab.future.length === 0} onClick={() => redoFontLab(ctl)}>{t('font.lab.redo')}</button>
      </div>
      <NumberField label={t('font.lab.letterWidth')} value={glyph.width} min={1} max={40} onChange={(n) => changeFont(ctl, (f) => {
        const w = Math.min(40, Math.max(1, Math.round(n)));
        return drawn && w === glyph.width ? f : setGlyph(f, lab.char, fitGlyph(glyph, w, f.height));
      })} />
      <div className="ql-draft-bar__buttons">
        <button type="button" disabled={!drawn} onClick={() => changeFont(ctl, (f) => setGlyph(f, lab.char, trimGlyph(glyph)))}>{t('font.lab.trim')}</button>
        <button type="button" disabled={!drawn} onClick={() => clearLetter(ctl)}>{t('font.lab.clear')}</button>
      </div>
      <NumberField label={t('font.lab.rows')} value={font.height} min={3} max={40} onChange={(n) => changeFont(ctl, (f) => setMetrics(f, { height: n }))} />
      <NumberField label={t('font.lab.baseline')} value={font.baseline + 1} min={1} max={font.height} onChange={(n) => changeFont(ctl, (f) => setMetrics(f, { baseline: n - 1 }))} />
      <NumberField label={t('font.lab.tracking')} value={font.tracking} min={0} max={40} onChange={(n) => changeFont(ctl, (f) => setMetrics(f, { tracking: n }))} />
      <NumberField label={t('font.lab.leading')} value={font.leading} min={0} max={40} onChange={(n) => changeFont(ctl, (f) => setMetrics(f, { leading: n }))} />
      <NumberField label={t('font.lab.spaceWidth')} value={font.spaceWidth} min={1} max={40} onChange={(n) => changeFont(ctl, (f) => setMetrics(f, { spaceWidth: n }))} />
      <Switch
        label={t('font.lab.sameWidth')}
        checked={commonWidth(font) !== null}
        onChange={(on) => changeFont(ctl, (f) => (on ? sameWidth(f, Math.max(1, ...Object.values(f.glyphs).map((g) => g.width))) : trimAll(f)))}
      />
      <button type="button" onClick={() => changeFont(ctl, lowercaseFromCapitals)}>{t('font.lab.lowercase')}</button>
      <div className="ql-opt__field">
        <label className="ql-opt__label" htmlFor={ids.sample}>{t('font.lab.sample')}</label>
        <input id={ids.sample} type="text" maxLength={100} value={lab.sample} onChange={(e) => updateFontLab(ctl, { sample: e.target.value })} />
      </div>
      <div className="ql-font-lab__preview" role="img" aria-label={t('font.lab.preview')}>
        {previewEmpty ? (
          <p className="ql-caption">{t('font.lab.empty')}</p>
        ) : (
          <svg viewBox={`0 0 ${preview.cols} ${preview.rows}`} width={Math.min(260, preview.cols * 4)} aria-hidden="true">
            {Array.from(preview.cells).map((v, i) => (v ? <rect key={i} x={i % preview.cols} y={Math.floor(i / preview.cols)} width={1} height={1} fill={INK[v]} /> : null))}
          </svg>
        )}
      </div>
      {!previewEmpty && <p className="ql-caption">{t('font.lab.previewSize', { cols: preview.cols, rows: preview.rows })}</p>}
      {notDrawn.length > 0 && <p className="ql-caption">{t('font.lab.notDrawn', { chars: notDrawn.join(' ') })}</p>}
      <p className="ql-caption">{t('font.lab.coverage', { drawn: coverage(font).drawn, size: coverage(font).size })}</p>
      <div className="ql-draft-bar__buttons">
        <button type="button" onClick={() => void saveFont(ctl)}>{t('font.lab.save')}</button>
        <button type="button" onClick={() => closeFontLab(ctl)}>{t('font.lab.close')}</button>
      </div>
      {lab.closing && (
        <div role="alertdialog" aria-label={t('font.lab.unsaved')} className="ql-font-lab__question">
          <p>{t('font.lab.unsaved')}</p>
          <button type="button" onClick={() => void saveAndClose(ctl)}>{t('font.lab.save')}</button>
          <button type="button" onClick={() => closeFontLab(ctl, true)}>{t('font.lab.closeWithout')}</button>
          <button type="button" onClick={() => updateFontLab(ctl, { closing: false })}>{t('font.lab.cancel')}</button>
        </div>
      )}
    </section>
  );
}
