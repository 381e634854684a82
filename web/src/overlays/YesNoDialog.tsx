// A plain yes-or-no question whose asker supplies the title, what it is
// about and both answers' labels; closing it any other way answers no.
import { DialogFrame } from './DialogFrame';
import type { DialogViewProps } from './dialog-views';

export function YesNoDialog({ dialog, close }: DialogViewProps) {
  const answer = (value: 'yes' | 'no') => {
    (dialog.resolve as ((a: string) => void) | undefined)?.(value);
    close();
  };
  const text = (v: unknown) => (typeof v === 'string' ? v : '');
  return (
    <DialogFrame
      kind="yesNo"
      alert
      fit
      title={text(dialog.title)}
      description={text(dialog.detail) || undefined}
      onClose={() => answer('no')}
      buttons={
        <>
          <button type="button" className={`ql-button${dialog.danger ? ' ql-button--danger' : ' ql-button--primary'}`} onClick={() => answer('yes')}>
            {text(dialog.yes)}
          </button>
          <button type="button" className="ql-button" data-autofocus onClick={() => answer('no')}>
            {text(dialog.no)}
          </button>
        </>
      }
    />
  );
}
