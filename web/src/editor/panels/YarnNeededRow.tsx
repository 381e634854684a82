/**
 * The "Yarn needed" row at the foot of the side panel (charts worked in
 * yarn): skeins, else a length, else what to do; it opens Materials and cost.
 */
import type { EditorController } from '../canvas/controller';
import type { PanelForm } from '../layout';
import { useMaterialsPlan } from './MaterialsPanel';
import { openMaterialsPatch, yarnNeededValue } from './materials-view';

export function YarnNeededRow({ ctl, form }: { ctl: EditorController; form: PanelForm }) {
  const { plan } = useMaterialsPlan(ctl);
  if (plan.kind !== 'yarn') return null;
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const value = yarnNeededValue(t, plan, ctl.doc.pattern);
  return (
    <button type="button" className="ql-chartrow ql-yarnneeded" aria-label={t('yarnNeeded.label', { value })} onClick={() => ctl.store.set(openMaterialsPatch(form))}>
      <span className="ql-chartrow__title">{t('yarnNeeded.title')}</span>
      <span className="ql-chartrow__size">{value}</span>
    </button>
  );
}
