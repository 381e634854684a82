// The two dialogs after a bring-in: the refusal with its reason, and the
// report of what came across with the cautions worth checking.
import { DialogFrame } from '../overlays/DialogFrame';
import { useOverlayContext } from '../overlays/context';
import type { DialogViewProps } from '../overlays/dialog-views';
import type { BringInReport } from '../imports';
import { reportLines } from './chart-import';

const helpOf = (dialog: DialogViewProps['dialog']) => (typeof dialog.openHelp === 'function' ? (dialog.openHelp as () => void) : null);

function HelpButton({ dialog }: { dialog: DialogViewProps['dialog'] }) {
  const { t } = useOverlayContext();
  const open = helpOf(dialog);
  if (!open) return null;
  return (
    <button type="button" className="ql-button" onClick={open}>
      {t('help.article.open-charts-from-other-programs')}
    </button>
  );
}

export function ChartImportRefusedDialog({ dialog, close }: DialogViewProps) {
  const { t } = useOverlayContext();
  return (
    <DialogFrame
      kind="chartImportRefused"
      alert
      fit
      title={t('imports.chart.refused.title')}
      description={String(dialog.text ?? '')}
      onClose={close}
      startButtons={<HelpButton dialog={dialog} />}
      buttons={
        <button type="button" className="ql-button ql-button--primary" data-autofocus onClick={close}>
          {t('imports.chart.close')}
        </button>
      }
    />
  );
}

export function ChartImportReportDialog({ dialog, close }: DialogViewProps) {
  const { t } = useOverlayContext();
  const report = dialog.report as BringInReport;
  const { lines, cautions } = reportLines(report, t);
  const [intro, ...rest] = lines;
  return (
    <DialogFrame
      kind="chartImportReport"
      title={t('imports.chart.report.title')}
      description={intro}
      onClose={close}
      startButtons={<HelpButton dialog={dialog} />}
      buttons={
        <button type="button" className="ql-button ql-button--primary" data-autofocus onClick={close}>
          {t('imports.chart.ok')}
        </button>
      }
    >
      <ul className="ql-dialog__list">
        {rest.map((line, i) => (
          <li key={i}>{line}</li>
        ))}
      </ul>
      {cautions.length > 0 && (
        <section role="note" aria-label={t('imports.chart.report.cautionsTitle')} className="ql-dialog__warning">
          <h3>{t('imports.chart.report.cautionsTitle')}</h3>
          <ul>
            {cautions.map((text, i) => (
              <li key={i}>{text}</li>
            ))}
          </ul>
        </section>
      )}
      <p className="ql-dialog__note">{t('imports.chart.report.closing')}</p>
    </DialogFrame>
  );
}
