/** The finished look's settings: edges, their colours, the drape and saving the picture. */
import { useId } from 'react';
import type { EditorController } from '../canvas/controller';
import { darkestKey, edgesFor, finishedLookLabel, readFinishedLook, type EdgeKind, type FinishedLookPatch } from '../finished-look';
import { setFinishedLook } from '../finished-look-edit';
import { useDocumentRevision, useUiState } from '../react-bindings';
import { PaletteKeySelect, usePaletteInOrder } from './PaletteKeySelect';
import { PanelHead, Segmented } from './ToolOptionsControls';

const META_STITCH_CRAFTS = new Set(['graphghan', 'tapestry', 'mosaicOverlay', 'mosaicInset']);

/** The line under the title: the stitch by name in the chart's terms for row-stitch crafts. */
export function finishedMeta(t: (key: string, vars?: Record<string, string>) => string, craft: string, rowStitch: string | undefined, terms: string): string {
  if (!META_STITCH_CRAFTS.has(craft)) return t('finished.meta');
  const system = terms === 'UK' ? 'UK' : 'US';
  return t('finished.metaStitch', { stitch: t(`finished.stitch.${system}.${rowStitch ?? 'sc'}`) });
}

export function FinishedLookPanel({ ctl, run }: { ctl: EditorController; run: (id: string) => void }) {
  useDocumentRevision(ctl.doc);
  useUiState(ctl.store, (s) => s.displayMode);
  const ids = { border: useId(), fringe: useId() };
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const pattern = ctl.doc.pattern;
  const rec = readFinishedLook(pattern);
  const edges = edgesFor(pattern.craft);
  const editable = !ctl.props.readOnly;
  const set = (patch: FinishedLookPatch) => {
    const label = t(`finished.history.${finishedLookLabel(patch)}`);
    ctl.perform(setFinishedLook(patch, label), label);
  };
  const palette = usePaletteInOrder(pattern);
  // A border colour that is gone shows (and draws) as the darkest colour left.
  const borderKey = rec.borderKey !== null && palette.some((e) => e.key === rec.borderKey) ? rec.borderKey : darkestKey(pattern.palette) ?? 0;
  const fringeKey = rec.fringeKey !== null && palette.some((e) => e.key === rec.fringeKey) ? rec.fringeKey : 0;
  return (
    <section className="ql-opt" aria-label={t('finished.title')} data-panel="finished-look">
      <PanelHead title={t('finished.title')} hint={finishedMeta(t, pattern.craft, pattern.instructions.rowStitch, pattern.instructions.terms)} />
      {edges.length > 1 && (
        <Segmented<EdgeKind>
          label={t('finished.edges')} value={rec.edge} disabled={!editable}
          choices={edges.map((e) => ({ value: e, label: t(`finished.edge.${e}`) }))} onChange={(edge) => set({ edge })}
        />
      )}
      {rec.edge === 'border' && (
        <>
          <div className="ql-opt__field">
            <label className="ql-opt__label" htmlFor={ids.border}>{t('finished.borderColor')}</label>
            <PaletteKeySelect
              id={ids.border} label={t('finished.borderColor')} palette={palette} value={borderKey} disabled={!editable}
              onChange={(key) => set({ borderKey: key || null })}
            />
          </div>
          <Segmented<number>
            label={t('finished.rounds')} value={rec.rounds} disabled={!editable}
            choices={[1, 2, 3].map((n) => ({ value: n, label: String(n) }))} onChange={(n) => set({ rounds: n as 1 | 2 | 3 })}
          />
        </>
      )}
      {rec.edge === 'fringe' && (
        <>
          <div className="ql-opt__field">
            <label className="ql-opt__label" htmlFor={ids.fringe}>{t('finished.fringeColor')}</label>
            <PaletteKeySelect
              id={ids.fringe} label={t('finished.fringeColor')} palette={palette} value={fringeKey} disabled={!editable}
              lead={[{ key: 0, label: t('finished.fringeMatches') }]} onChange={(key) => set({ fringeKey: key || null })}
            />
          </div>
          <Segmented<'short' | 'long'>
            label={t('finished.length')} value={rec.fringeLength} disabled={!editable}
            choices={(['short', 'long'] as const).map((v) => ({ value: v, label: t(`finished.length.${v}`) }))} onChange={(fringeLength) => set({ fringeLength })}
          />
        </>
      )}
      <label className="ql-switch">
        <input type="checkbox" role="switch" checked={rec.fabric} disabled={!editable} onChange={(e) => set({ fabric: e.target.checked })} />
        {t('finished.fabric')}
      </label>
      <button type="button" className="ql-opt__action" onClick={() => run('file.savePicture')}>{t('finished.savePicture')}</button>
    </section>
  );
}
