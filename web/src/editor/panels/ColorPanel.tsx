/**
 * The side panel's colour view: one colour's name and letter, its actions
 * (where used, select all, replace, merge, remove, background, move, delete),
 * its colour, and in advanced mode its symbol.
 */
import { useRef, useState } from 'react';
import { paletteEntry, type Rgb } from '../../core';
import { CHART_SYMBOLS, looksAlike } from '../../render';
import { AddColorPopover } from './AddColorPopover';
import type { EditorController } from '../canvas/controller';
import { addColor, ColorDrag, mergeInto, moveColor, renameColor, replaceWith, setColorRgb, setLetter, setSymbol, usedKeys } from '../palette-ops';
import { backgroundKeyOf, hasBackgroundColor } from '../paint-colors';
import { useDocumentRevision, useUiState } from '../react-bindings';
import { OtherColorList } from './OtherColorList';
import { usePaletteInOrder } from './PaletteKeySelect';
import { ShadePicker } from './ShadePicker';
import { ColorChangeAdvice } from './ColorChangeAdvice';
import { YarnTab } from './YarnTab';
import { libraryOf, linkedShade } from '../yarn-ops';

type Tab = 'yarn' | 'edit' | 'color' | 'symbol';

export function ColorPanel({ ctl, run }: { ctl: EditorController; run: (id: string, args?: Record<string, unknown>) => void }) {
  useDocumentRevision(ctl.doc);
  const s = useUiState(ctl.store);
  const key = s.colorOpenKey;
  const ordered = usePaletteInOrder(ctl.doc.pattern);
  const entry = key !== null ? paletteEntry(ctl.doc.pattern, key) : undefined;
  // Asked to focus a yarn field, the panel opens on the Yarn tab.
  const [tab, setTab] = useState<Tab>(s.colorFocusField ? 'yarn' : 'edit');
  const [letterError, setLetterError] = useState<string | null>(null);
  const [picking, setPicking] = useState(false);
  // Whether anything refers to a colour, worked out once per chart revision: it reads every layer of the chart.
  const usedCache = useRef<{ revision: number; keys: Set<number> } | null>(null);
  const isUsed = (k: number) => {
    if (usedCache.current?.revision !== ctl.doc.revision) usedCache.current = { revision: ctl.doc.revision, keys: usedKeys(ctl.doc.pattern) };
    return usedCache.current.keys.has(k);
  };
  if (!entry || key === null) return null;
  const t = (k: string, vars?: Record<string, string | number>) => ctl.t(k, vars);
  const pattern = ctl.doc.pattern;
  const isBackground = hasBackgroundColor(pattern) && backgroundKeyOf(pattern) === key;
  const used = ctl.colorCount(key);
  const choosing = s.replaceFor === key ? 'replace' : s.mergeFor === key ? 'merge' : null;
  // A colour linked to a library shade takes its colour from the shade: no Color tab.
  const linked = linkedShade(libraryOf(ctl), entry.yarn) !== null;
  const tabs: Tab[] = ['yarn', ...(linked ? [] : ['color' as Tab]), 'edit', ...(ctl.advanced ? ['symbol' as Tab] : [])];
  const shown: Tab = choosing ? 'edit' : tabs.includes(tab) ? tab : 'edit';
  if (s.shadePickFor === key) return <ShadePicker ctl={ctl} colorKey={key} onDone={() => ctl.store.set({ shadePickFor: null, shadePickTarget: null, shadePickSkein: null })} />;
  const others = choosing ? ordered.filter((e) => e.key !== key) : [];
  const cellsPlural = t(`noun.cellsPlural.${pattern.craft}`);

  const chooseOther = (other: number) => {
    if (choosing === 'replace') replaceWith(ctl, key, other);
    else mergeInto(ctl, key, other);
    ctl.store.set({ replaceFor: null, mergeFor: null });
  };
  const choosePicked = (rgb: Rgb) => {
    const same = pattern.palette.find((e) => e.rgb.r === rgb.r && e.rgb.g === rgb.g && e.rgb.b === rgb.b && e.key !== key);
    const other = same?.key ?? addColor(ctl, rgb);
    if (other !== null) chooseOther(other);
    ctl.store.set({ colorOpenKey: choosing === 'merge' ? other : key });
  };

  return (
    <section className="ql-colorpanel" aria-labelledby="ql-color-title">
      <h2 id="ql-color-title" className="ql-panel__title">
        <span className="ql-swatch__chip" style={{ background: `rgb(${entry.rgb.r}, ${entry.rgb.g}, ${entry.rgb.b})` }} aria-hidden="true" />
        {t('colorPanel.head', { name: entry.name, letter: entry.abbrev })}
      </h2>
      <p className="ql-caption">
        {t('colorPanel.usedIn', { cells: ctl.cellsText(used) })}
        {isBackground && ` · ${t('colorPanel.background')}`}
      </p>
      <ColorChangeAdvice ctl={ctl} colorKey={key} />
      <div role="tablist" className="ql-tabs">
        {tabs.map((id) => (
          <button key={id} type="button" role="tab" aria-selected={shown === id} onClick={() => setTab(id)}>{t(`colorPanel.tab.${id}`)}</button>
        ))}
      </div>

      {shown === 'edit' && !choosing && (
        <div role="tabpanel" className="ql-colorpanel__body">
          <label>
            {t('colorPanel.name')}
            <input
              key={`name${key}${entry.name}`}
              defaultValue={entry.name}
              maxLength={60}
              onBlur={(ev) => renameColor(ctl, key, ev.target.value)}
              onKeyDown={(ev) => { if (ev.key === 'Enter') renameColor(ctl, key, ev.currentTarget.value); }}
            />
          </label>
          <label>
            {t('colorPanel.letter')}
            <input
              key={`letter${key}${entry.abbrev}`}
              defaultValue={entry.abbrev}
              maxLength={3}
              aria-invalid={letterError ? true : undefined}
              onBlur={(ev) => setLetterError(setLetter(ctl, key, ev.target.value))}
              onKeyDown={(ev) => { if (ev.key === 'Enter') setLetterError(setLetter(ctl, key, ev.currentTarget.value)); }}
            />
          </label>
          {letterError && <p className="ql-field-error" role="alert">{t(letterError)}</p>}
          <label className="ql-switch">
            <input type="checkbox" checked={s.highlightKey === key} onChange={() => ctl.toggleHighlight(key)} />
            {t('palette.menu.whereUsed')}
          </label>
          <button type="button" onClick={() => run('color.selectAll', { key })}>{t('palette.menu.selectAll', { cellsPlural })}</button>
          <button type="button" disabled={!ctl.canEdit()} onClick={() => ctl.store.set({ replaceFor: key, mergeFor: null })}>{t('palette.menu.replace')}</button>
          <button type="button" disabled={!ctl.canEdit()} onClick={() => ctl.store.set({ mergeFor: key, replaceFor: null })}>{t('palette.menu.merge')}</button>
          <button type="button" disabled={!ctl.canEdit() || !isUsed(key)} onClick={() => run('color.removeFromChart', { key })}>{t('palette.menu.remove')}</button>
          {hasBackgroundColor(pattern) && (
            <button type="button" disabled={!ctl.canEdit() || isBackground} onClick={() => run('color.makeBackground', { key })}>{t('palette.menu.background')}</button>
          )}
          <button type="button" disabled={!ctl.canEdit()} onClick={() => moveColor(ctl, key, -1)}>{t('palette.menu.left')}</button>
          <button type="button" disabled={!ctl.canEdit()} onClick={() => moveColor(ctl, key, 1)}>{t('palette.menu.right')}</button>
          <button type="button" className="ql-danger" disabled={!ctl.canEdit()} onClick={() => run('color.delete', { key })}>{t('palette.menu.delete')}</button>
        </div>
      )}

      {shown === 'edit' && choosing && (
        <div role="tabpanel" className="ql-colorpanel__body">
          <h3 className="ql-panel__subtitle">{t(choosing === 'replace' ? 'colorPanel.replaceTitle' : 'colorPanel.mergeTitle', { name: entry.name })}</h3>
          {choosing === 'merge' && <p className="ql-caption">{t('colorPanel.mergeHint', { cells: ctl.cellsText(used), name: entry.name })}</p>}
          <OtherColorList
            others={others}
            lead={<button type="button" onClick={() => setPicking(true)}>{t('addColor.pickNew')}</button>}
            label={(o) => t('colorPanel.option', { name: o.name, letter: o.abbrev })}
            onChoose={chooseOther}
          />
          {others.length === 0 && <p className="ql-caption">{t('colorPanel.noOthers')}</p>}
          {picking && <AddColorPopover ctl={ctl} onChoose={choosePicked} onClose={() => setPicking(false)} />}
        </div>
      )}

      {shown === 'yarn' && <YarnTab ctl={ctl} colorKey={key} />}
      {shown === 'color' && <ColorTab ctl={ctl} colorKey={key} rgb={entry.rgb} />}
      {shown === 'symbol' && (
        <div role="tabpanel" className="ql-colorpanel__body">
          <SymbolGrid ctl={ctl} colorKey={key} />
        </div>
      )}
    </section>
  );
}

function ColorTab({ ctl, colorKey, rgb }: { ctl: EditorController; colorKey: number; rgb: Rgb }) {
  const t = (k: string) => ctl.t(k);
  const hex = `#${[rgb.r, rgb.g, rgb.b].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
  const [drag] = useState(() => new ColorDrag(ctl, colorKey));
  const fromHex = (value: string) => ({ r: parseInt(value.slice(1, 3), 16), g: parseInt(value.slice(3, 5), 16), b: parseInt(value.slice(5, 7), 16) });
  return (
    <div role="tabpanel" className="ql-colorpanel__body">
      <p className="ql-caption">{t('addColor.approximate')}</p>
      {/* The native picker's live changes are one step: begun on the first change, committed when it closes. */}
      <input
        type="color"
        aria-label={t('colorPanel.tab.color')}
        value={hex}
        disabled={!ctl.canEdit()}
        onInput={(ev) => drag.move(fromHex((ev.target as HTMLInputElement).value))}
        onChange={(ev) => drag.move(fromHex(ev.target.value))}
        onBlur={() => drag.end()}
      />
      <label>
        {ctl.t('addColor.hex')}
        <input
          key={hex}
          defaultValue={hex}
          onKeyDown={(ev) => {
            if (ev.key !== 'Enter') return;
            const v = ev.currentTarget.value.trim().replace(/^#?/, '#');
            if (/^#[0-9a-f]{6}$/i.test(v)) setColorRgb(ctl, colorKey, fromHex(v));
          }}
        />
      </label>
      <button
        type="button"
        disabled={!ctl.canEdit()}
        onClick={() => {
          ctl.store.set({ pickTarget: { kind: 'recolor', key: colorKey } });
          ctl.setTool('pick');
        }}
      >
        {t('colorPanel.pickFromChart')}
      </button>
      <button type="button" disabled={!ctl.canEdit()} onClick={() => ctl.store.set({ skeinFor: { key: colorKey } })}>
        {t('cmd.matchSkein')}
      </button>
    </div>
  );
}

function SymbolGrid({ ctl, colorKey }: { ctl: EditorController; colorKey: number }) {
  const pattern = ctl.doc.pattern;
  const entry = paletteEntry(pattern, colorKey)!;
  const holders = new Map(pattern.palette.filter((e) => e.key !== colorKey && e.symbolId).map((e) => [e.symbolId, e.name]));
  const lookalike = entry.symbolId ? pattern.palette.find((e) => e.key !== colorKey && e.symbolId && looksAlike(e.symbolId, entry.symbolId)) : undefined;
  return (
    <>
      <div className="ql-symbols" role="radiogroup" aria-label={ctl.t('colorPanel.tab.symbol')}>
        <button type="button" role="radio" aria-checked={entry.symbolId === ''} onClick={() => setSymbol(ctl, colorKey, '')}>{ctl.t('colorPanel.noSymbol')}</button>
        {CHART_SYMBOLS.map((sym) => {
          const holder = holders.get(sym.id);
          const label = holder ? ctl.t('colorPanel.symbolUsedBy', { symbol: sym.name, name: holder }) : sym.name;
          return (
            <button key={sym.id} type="button" role="radio" aria-checked={entry.symbolId === sym.id} aria-label={label} title={label} onClick={() => setSymbol(ctl, colorKey, sym.id)}>
              <svg viewBox="0 0 100 100" aria-hidden="true"><path d={sym.d} /></svg>
            </button>
          );
        })}
      </div>
      {lookalike && <p className="ql-field-error" role="status">{ctl.t('colorPanel.symbolLooksLike', { name: lookalike.name })}</p>}
    </>
  );
}
