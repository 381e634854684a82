/**
 * Inside a colour's editor opened from the colour check: how the colour
 * fares next to its partner now, and shades to change it to.
 */
import { useEffect, useSyncExternalStore } from 'react';
import { paletteEntry } from '../../core';
import type { VisionKind } from '../../chart-tools';
import type { EditorController } from '../canvas/controller';
import { changeFor, colorCheckOf, endChangeUnless } from '../color-check-state';
import { changeAdvice, takeSuggestion, type ChangeAdvice } from '../color-change';
import { useDocumentRevision } from '../react-bindings';

type T = (key: string, vars?: Record<string, string | number>) => string;

export function kindList(t: T, kinds: readonly VisionKind[]): string {
  const words = kinds.map((k) => t(`colorCheck.kind.${k}`));
  if (words.length === 1) return words[0]!;
  if (words.length === 2) return t('colorCheck.list2', { a: words[0]!, b: words[1]! });
  return t('colorCheck.list3', { a: words[0]!, b: words[1]!, c: words[2]! });
}

export function verdictText(t: T, verdict: ChangeAdvice['verdict'], partner: string): string {
  if (verdict.kind === 'clear') return t('colorCheck.stillClear');
  if (verdict.kind === 'everyone') return t('colorCheck.stillEveryone', { partner });
  if (!verdict.eyes.length) return t('colorCheck.stillHardGray');
  return t(verdict.gray ? 'colorCheck.stillHardAndGray' : 'colorCheck.stillHard', { list: kindList(t, verdict.eyes) });
}

const hexOf = ({ r, g, b }: { r: number; g: number; b: number }) => `#${[r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('')}`;

export function ColorChangeAdvice({ ctl, colorKey }: { ctl: EditorController; colorKey: number }) {
  useDocumentRevision(ctl.doc);
  const state = colorCheckOf(ctl);
  useSyncExternalStore(state.subscribe, state.get);
  useEffect(() => endChangeUnless(ctl, colorKey), [ctl, colorKey]);
  const change = changeFor(ctl, colorKey);
  if (!change) return null;
  const advice = changeAdvice(ctl, change.key, change.partner);
  if (!advice) return null;
  const t: T = (key, vars) => ctl.t(key, vars);
  const name = paletteEntry(ctl.doc.pattern, change.key)!.name;
  const partner = paletteEntry(ctl.doc.pattern, change.partner)!.name;
  return (
    <div className="ql-colorcheck__change">
      <h3 className="ql-panel__subtitle" id="ql-colorcheck-next">{t('colorCheck.nextTo', { partner })}</h3>
      <p role="status" aria-labelledby="ql-colorcheck-next" className="ql-caption">{verdictText(t, advice.verdict, partner)}</p>
      {advice.suggestions.length > 0 ? (
        <>
          <h3 className="ql-panel__subtitle" id="ql-colorcheck-suggest">{t('colorCheck.suggestTitle', { name, partner })}</h3>
          <ul className="ql-choices" role="list" aria-labelledby="ql-colorcheck-suggest">
            {advice.suggestions.map((s) => (
              <li key={s.id}>
                <button type="button" disabled={!ctl.canEdit()} onClick={() => takeSuggestion(ctl, change.key, advice.line, s)}>
                  <span className="ql-swatch__chip" style={{ background: hexOf(s.rgb) }} aria-hidden="true" />
                  {s.shade ? `${s.shade.name} ${s.shade.code}` : hexOf(s.rgb)}
                </button>
              </li>
            ))}
          </ul>
        </>
      ) : (
        <p className="ql-caption">{t('colorCheck.suggestNone', { line: advice.line?.fullName ?? t('colorCheck.anyLine'), name, partner })}</p>
      )}
    </div>
  );
}
