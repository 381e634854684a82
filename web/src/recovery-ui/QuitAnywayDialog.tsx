// Asked when the user quits again while the charts are still being readied
// to close (a question left open, a save that keeps failing): quit anyway,
// knowing which charts' latest changes have no recovery copy.
import { DialogFrame } from '../overlays/DialogFrame';
import type { DialogViewProps } from '../overlays/dialog-views';
import { useOverlayContext } from '../overlays/context';
import type { RecoveryUiHost } from './context';

export const QUIT_ANYWAY_DIALOG = 'quitAnyway';
/** How long the due recovery copies may take before the question shows anyway. */
const FLUSH_WAIT_MS = 3_000;

/** Asks the user; true quits. Every chart's due recovery copy is written first where it can be. */
export async function askQuitAnyway(core: RecoveryUiHost): Promise<boolean> {
  await Promise.race([
    core.documents.flushAll().catch(() => undefined),
    new Promise((resolve) => setTimeout(resolve, FLUSH_WAIT_MS)),
  ]);
  const names = core.documents.chartsWithoutRecoveryCopy();
  const answer = await new Promise<string>((resolve) => {
    let settled = false;
    const once = (value: string) => {
      if (settled) return;
      settled = true;
      resolve(value);
    };
    core.overlays.openDialog({ kind: QUIT_ANYWAY_DIALOG, names, resolve: once });
  });
  if (answer !== 'quit') return false;
  await core.recovery?.journal.flush().catch(() => undefined);
  await core.log.flush().catch(() => undefined);
  return true;
}

export function QuitAnywayDialog({ dialog, close }: DialogViewProps) {
  const { t } = useOverlayContext();
  const names = Array.isArray(dialog.names) ? (dialog.names as string[]) : [];
  const answer = (value: 'quit' | 'cancel') => {
    (dialog.resolve as ((a: string) => void) | undefined)?.(value);
    close();
  };
  return (
    <DialogFrame
      kind={QUIT_ANYWAY_DIALOG}
      alert
      fit
      title={t('quitAgain.title')}
      description={t('quitAgain.body')}
      onClose={() => answer('cancel')}
      buttons={
        <>
          <button type="button" className="ql-button ql-button--primary" onClick={() => answer('quit')}>
            {t('quitAgain.quit')}
          </button>
          <button type="button" className="ql-button" data-autofocus onClick={() => answer('cancel')}>
            {t('quitAgain.stay')}
          </button>
        </>
      }
    >
      {names.length > 0 ? (
        <>
          <p className="ql-dialog__note">{t('quitAgain.unprotected')}</p>
          <ul className="ql-dialog__list">
            {names.map((name, i) => (
              <li key={`${i}-${name}`}>{name}</li>
            ))}
          </ul>
        </>
      ) : (
        <p className="ql-dialog__note">{t('quitAgain.protected')}</p>
      )}
    </DialogFrame>
  );
}
