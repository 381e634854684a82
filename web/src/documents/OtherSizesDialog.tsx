// The other-sizes dialog: which sizes to make, then the new files with a way
// to open one of them.
import { useState } from 'react';
import { DialogFrame } from '../overlays/DialogFrame';
import { useOverlayContext } from '../overlays/context';
import type { DialogViewProps } from '../overlays/dialog-views';
import { lastSegment } from '../services/files';
import { sizeLabel } from './other-sizes';
import { OTHER_SIZES_DIALOG, type OtherSizesDeps } from './other-sizes-kind';

export { OTHER_SIZES_DIALOG, type OtherSizesDeps } from './other-sizes-kind';

type Step = { kind: 'choose' } | { kind: 'working'; done: number; total: number } | { kind: 'done'; paths: string[] };

export function OtherSizesDialog({ dialog, close }: DialogViewProps) {
  const { t } = useOverlayContext();
  const deps = dialog.deps as OtherSizesDeps;
  const [chosen, setChosen] = useState<ReadonlySet<string>>(() => new Set(deps.choices.map((c) => c.presetId)));
  const [step, setStep] = useState<Step>({ kind: 'choose' });

  const make = async () => {
    const picked = deps.choices.filter((c) => chosen.has(c.presetId));
    setStep({ kind: 'working', done: 0, total: picked.length });
    const paths = await deps.make(picked, (done, total) => setStep({ kind: 'working', done, total }));
    setStep(paths && paths.length > 0 ? { kind: 'done', paths } : { kind: 'choose' });
  };

  if (step.kind === 'done') {
    return (
      <DialogFrame kind={OTHER_SIZES_DIALOG} title={t('sizes.title')} description={t('sizes.done', { count: step.paths.length })} onClose={close}
        buttons={<button type="button" className="ql-button" data-autofocus onClick={close}>{t('sizes.close')}</button>}>
        <ul className="ql-dialog__list">
          {step.paths.map((path) => (
            <li key={path}>
              <button type="button" className="ql-button" onClick={() => { deps.open(path); close(); }}>
                {t('sizes.open', { name: lastSegment(path) })}
              </button>
            </li>
          ))}
        </ul>
      </DialogFrame>
    );
  }

  const working = step.kind === 'working';
  return (
    <DialogFrame kind={OTHER_SIZES_DIALOG} title={t('sizes.title')} onClose={close}
      buttons={<>
        <button type="button" className="ql-button ql-button--primary" disabled={working || chosen.size === 0} onClick={() => void make()}>{t('sizes.make')}</button>
        <button type="button" className="ql-button" onClick={close}>{t('sizes.close')}</button>
      </>}>
      <fieldset disabled={working}>
        <legend>{t('sizes.legend')}</legend>
        {deps.choices.map((c, i) => (
          <label key={c.presetId} className="ql-switch">
            <input type="checkbox" checked={chosen.has(c.presetId)} {...(i === 0 ? { 'data-autofocus': true } : {})}
              onChange={(e) => {
                const next = new Set(chosen);
                if (e.currentTarget.checked) next.add(c.presetId); else next.delete(c.presetId);
                setChosen(next);
              }} />
            {t('sizes.choice', { size: sizeLabel(c, t), cols: c.cols, rows: c.rows })}
          </label>
        ))}
      </fieldset>
      {working && <p role="status">{t('sizes.working', { done: step.done, total: step.total })}</p>}
    </DialogFrame>
  );
}
