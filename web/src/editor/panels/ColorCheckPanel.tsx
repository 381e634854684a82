/**
 * The side panel's colour-check view: the touching pairs that are hard to
 * tell apart for some eyes, where they touch, changing one of them, and the
 * pairs the maker said are fine.
 */
import { useEffect, useSyncExternalStore } from 'react';
import type { EditorController } from '../canvas/controller';
import { useDocumentRevision } from '../react-bindings';
import {
  closeColorCheck, colorCheckOf, dismissalsOf, endChangeUnless, dismissPair, makeSymbolsDiffer, printsWithSymbols, printWithSymbols, refreshColorCheck,
  restorePair, setColorLens, startChange, toggleShowPair,
} from '../color-check-state';
import { LENSES, type CheckPair, type VisionKind } from '../../chart-tools';
import { kindList } from './ColorChangeAdvice';
import './option-panels.css';

export interface ColorCheckPanelProps {
  ctl: EditorController;
}

const FIRST = 5;

export function ColorCheckPanel({ ctl }: ColorCheckPanelProps) {
  const revision = useDocumentRevision(ctl.doc);
  const state = colorCheckOf(ctl);
  const view = useSyncExternalStore(state.subscribe, state.get);
  useEffect(() => refreshColorCheck(ctl), [ctl, revision, view.open]);
  // Back from the colour being changed: its suggestions end with it.
  useEffect(() => endChangeUnless(ctl, null), [ctl]);
  if (!view.open) return null;
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const name = (key: number) => ctl.colorName(key);
  const list = (kinds: VisionKind[]) => kindList(t, kinds);
  const verdict = (pair: CheckPair) => {
    const eyes = pair.kinds.filter((k) => k !== 'gray');
    const gray = pair.kinds.includes('gray');
    if (!eyes.length) return t('colorCheck.hardGray');
    return t(gray ? 'colorCheck.hardForAndGray' : 'colorCheck.hardFor', { list: list(eyes) });
  };
  const result = view.result;
  const pairs = result?.pairs ?? [];
  const shown = view.more ? pairs : pairs.slice(0, FIRST);
  const fine = dismissalsOf(ctl.doc.pattern);
  const withSymbols = printsWithSymbols(ctl.doc.pattern);
  return (
    <section className="ql-opt ql-colorcheck" aria-labelledby="ql-colorcheck-title">
      <div className="ql-opt__row">
        <h2 id="ql-colorcheck-title" className="ql-panel__title">{t('colorCheck.title')}</h2>
        <button type="button" onClick={() => closeColorCheck(ctl)}>{t('colorCheck.close')}</button>
      </div>
      <div role="status" className="ql-caption">
        {view.busy || !result
          ? t('colorCheck.checking')
          : result.colorsUsed <= 1
            ? t('colorCheck.oneColor')
            : pairs.length === 0 ? t('colorCheck.none') : t('colorCheck.pairs', { count: pairs.length })}
      </div>
      {result && pairs.length > 0 && (
        <ul className="ql-colorcheck__pairs">
          {shown.map((pair) => {
            const partner = pair.change === pair.a ? pair.b : pair.a;
            const showing = view.showing?.a === pair.a && view.showing?.b === pair.b;
            return (
              <li key={`${pair.a}-${pair.b}`} className="ql-colorcheck__pair">
                <p className="ql-opt__label">{t('colorCheck.pair', { a: name(partner), b: name(pair.change) })}</p>
                <p className="ql-caption">{verdict(pair)}</p>
                <p className="ql-caption">{t('colorCheck.places', { count: pair.sharedEdges })}</p>
                <div className="ql-opt__row">
                  <button type="button" aria-pressed={showing} onClick={() => toggleShowPair(ctl, pair)}>{t('colorCheck.showMe')}</button>
                  <button type="button" onClick={() => startChange(ctl, pair)}>{t('colorCheck.change', { name: name(pair.change) })}</button>
                  {withSymbols && <button type="button" onClick={() => makeSymbolsDiffer(ctl, pair.a, pair.b)}>{t('colorCheck.symbols')}</button>}
                  <button type="button" onClick={() => dismissPair(ctl, pair.a, pair.b)}>{t('colorCheck.fine')}</button>
                </div>
              </li>
            );
          })}
        </ul>
      )}
      {pairs.length > FIRST && (
        <button type="button" className="ql-opt__link" aria-expanded={view.more} onClick={() => state.set({ more: !view.more })}>
          {view.more ? t('colorCheck.fewer') : t('colorCheck.more', { count: pairs.length - FIRST })}
        </button>
      )}
      <div className="ql-colorcheck__print">
        <p className="ql-caption">{t(withSymbols ? 'colorCheck.printsSymbols' : 'colorCheck.printsColor')}</p>
        {!withSymbols && <button type="button" onClick={() => printWithSymbols(ctl)}>{t('colorCheck.printSymbols')}</button>}
      </div>
      <fieldset className="ql-colorcheck__lens">
        <legend>{t('colorCheck.lens.title')}</legend>
        {LENSES.map((lens) => (
          <label key={lens}>
            <input type="radio" name="ql-colorcheck-lens" checked={view.lens === lens} onChange={() => setColorLens(ctl, lens)} />
            {t(`colorCheck.lens.${lens}`)}
          </label>
        ))}
      </fieldset>
      {fine.length > 0 && (
        <details open={view.dismissedOpen} onToggle={(ev) => state.set({ dismissedOpen: (ev.target as HTMLDetailsElement).open })}>
          <summary>{t('colorCheck.saidFine', { count: fine.length })}</summary>
          <ul>
            {fine.map((d) => (
              <li key={`${d.a}-${d.b}`}>
                {t('colorCheck.pair', { a: name(d.a), b: name(d.b) })}{' '}
                <button type="button" onClick={() => restorePair(ctl, d.a, d.b)}>{t('colorCheck.checkAgain')}</button>
              </li>
            ))}
          </ul>
        </details>
      )}
    </section>
  );
}
