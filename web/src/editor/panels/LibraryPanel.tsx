/**
 * The objects library: search, the kind switch, the clip-art button, the
 * cards (use, delete or the built-in lock) and the row that saves the
 * selection or the whole chart as a motif.
 */
import { useEffect, useId, useState, useSyncExternalStore } from 'react';
import { isEmptySelection } from '../../core';
import { builtInBorders, type LibraryItem } from '../../motifs';
import { buildBorder, filterLibrary, layoutStitchFont, type LibraryKind, type StitchFont } from '../../lettering';
import type { EditorController } from '../canvas/controller';
import {
  deleteLibraryItem, ensureLibrary, libraryList, libraryPersistent, libraryRevision, saveSelectionAsMotif, subscribeLibrary, useLibraryItem,
} from '../library-ops';
import { useDocumentRevision, useUiState } from '../react-bindings';
import { chartOnlyFonts, editFont, keepChartFont } from '../font-lab';
import { PanelHead, Segmented } from './ToolOptionsControls';

const KINDS: readonly LibraryKind[] = ['all', 'motif', 'alphabet', 'border'];
const INK = 'rgb(47, 60, 86)';
const ACCENT = 'rgb(178, 74, 62)';

interface Picture { cols: number; rows: number; fill: (i: number) => string | null }

function pictureOf(item: LibraryItem): Picture | null {
  if (item.kind === 'motif') {
    const m = item as unknown as { cols: number; rows: number; cells: number[]; swatches: { rgb: { r: number; g: number; b: number } }[] };
    return {
      cols: m.cols, rows: m.rows,
      fill: (i) => {
        const s = m.swatches[(m.cells[i] ?? 0) - 1];
        return s ? `rgb(${s.rgb.r}, ${s.rgb.g}, ${s.rgb.b})` : null;
      },
    };
  }
  if (item.kind === 'alphabet') {
    const l = layoutStitchFont((item as unknown as { alphabet: StitchFont }).alphabet, 1, { text: 'ABC', letterSpacing: 0, lineSpacing: 0, align: 'left' });
    return { cols: l.cols, rows: l.rows, fill: (i) => (l.cells[i] === 1 ? INK : l.cells[i] === 2 ? ACCENT : null) };
  }
  if (item.kind === 'border') {
    const b = (item as unknown as { border: (typeof builtInBorders)[number] }).border;
    const side = Math.max(2 * b.width + b.period, 2 * b.width + 2);
    const built = buildBorder(b, side, side, { key: 1, accentKey: 2, fit: 'crop' });
    return { cols: side, rows: side, fill: (i) => (built.stamp.cells[i] === 1 ? INK : built.stamp.cells[i] === 2 ? ACCENT : null) };
  }
  return null;
}

function Thumbnail({ item }: { item: LibraryItem }) {
  const picture = pictureOf(item);
  if (!picture || picture.cols * picture.rows > 65536) return null;
  const rects = [];
  for (let i = 0; i < picture.cols * picture.rows; i++) {
    const fill = picture.fill(i);
    if (fill) rects.push(<rect key={i} x={i % picture.cols} y={Math.floor(i / picture.cols)} width={1} height={1} fill={fill} />);
  }
  return (
    <svg className="ql-library__thumb" viewBox={`0 0 ${picture.cols} ${picture.rows}`} width={48} height={48} aria-hidden="true">
      {rects}
    </svg>
  );
}

export function LibraryPanel({ ctl, run }: { ctl: EditorController; run: (id: string) => void }) {
  useSyncExternalStore((listener) => subscribeLibrary(ctl, listener), () => libraryRevision(ctl));
  useDocumentRevision(ctl.doc);
  const kind = useUiState(ctl.store, (s) => (KINDS.includes(s.libraryKind as LibraryKind) ? (s.libraryKind as LibraryKind) : 'all'));
  const query = useUiState(ctl.store, (s) => s.libraryQuery);
  const [name, setName] = useState('');
  const ids = { search: useId(), name: useId() };
  useEffect(() => void ensureLibrary(ctl), [ctl]);
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const items = filterLibrary(libraryList(ctl), kind, query);
  const hasSelection = !isEmptySelection(ctl.doc.selection);
  const saving = kind === 'all' || kind === 'motif';
  return (
    <section className="ql-library" aria-label={t('objects.library.title')}>
      <PanelHead title={t('objects.library.title')} />
      <div className="ql-opt__field">
        <label className="ql-opt__label" htmlFor={ids.search}>{t('objects.library.search')}</label>
        <input id={ids.search} type="search" value={query} onChange={(e) => ctl.store.set({ libraryQuery: e.target.value })} />
      </div>
      <Segmented
        label={t('objects.library.kind')}
        value={kind}
        choices={KINDS.map((k) => ({ value: k, label: t(`objects.library.kind.${k}`) }))}
        onChange={(v) => ctl.store.set({ libraryKind: v })}
      />
      <button type="button" onClick={() => run('edit.clipArt')}>{t('objects.library.clipArt')}</button>
      {chartOnlyFonts(ctl).map((font) => (
        <div key={font.id} className="ql-library__keep" role="group" aria-label={font.name}>
          <p className="ql-caption">{t('objects.library.chartFont', { name: font.name })}</p>
          <button type="button" onClick={() => void keepChartFont(ctl, font.id)}>{t('objects.library.keepFont')}</button>
        </div>
      ))}
      {saving && (
        <form
          className="ql-library__save"
          onSubmit={(e) => {
            e.preventDefault();
            void saveSelectionAsMotif(ctl, name).then((id) => {
              if (id) setName('');
            });
          }}
        >
          <label className="ql-opt__label" htmlFor={ids.name}>{t('objects.library.nameField')}</label>
          <input id={ids.name} type="text" maxLength={60} placeholder={t('objects.library.namePlaceholder')} value={name} onChange={(e) => setName(e.target.value)} />
          <button type="submit">{t(hasSelection ? 'objects.library.saveSelection' : 'objects.library.saveChart')}</button>
          {!libraryPersistent(ctl) && <p className="ql-caption">{t('objects.library.sessionOnly')}</p>}
        </form>
      )}
      {items.length === 0 ? (
        <p className="ql-caption">{t('objects.library.empty')}</p>
      ) : (
        <ul className="ql-library__cards" aria-label={t(`objects.library.kind.${kind}`)}>
          {items.map((item) => {
            const itemName = String(item.name);
            return (
              <li key={item.id} className="ql-library__card">
                <button type="button" className="ql-library__use" aria-label={t('objects.library.use', { name: itemName })} onClick={() => void useLibraryItem(ctl, item.id)}>
                  <Thumbnail item={item} />
                  <span className="ql-library__name">{itemName}</span>
                  <span className="ql-caption">{t(`objects.library.kindName.${String(item.kind)}`)}</span>
                </button>
                {item.kind === 'alphabet' && (
                  <button type="button" aria-label={t('objects.library.changeFont', { name: itemName })} onClick={() => void editFont(ctl, (item as unknown as { alphabet: { id: string } }).alphabet.id)}>
                    {t('objects.library.change')}
                  </button>
                )}
                {item.builtIn ? (
                  <span className="ql-caption">{t('objects.library.builtIn')}</span>
                ) : (
                  <button type="button" aria-label={t('objects.library.delete', { name: itemName })} onClick={() => void deleteLibraryItem(ctl, item.id)}>{t('objects.library.deleteShort')}</button>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
