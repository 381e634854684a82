// The frame every dialog shares: a modal window above a backdrop with a
// title, an optional description, a close button, a body and a button row.
import { useEffect, useId, useRef, type ReactNode } from 'react';
import { X } from 'lucide-react';
import { isTextField } from '../commands/focus-places';
import { useOverlayContext } from './context';
import { cycleTab, restoreFocus } from './focus';

export interface DialogFrameProps {
  title: ReactNode;
  description?: ReactNode;
  onClose: () => void;
  children?: ReactNode;
  /** The row of buttons at the bottom. */
  buttons?: ReactNode;
  /** A group at the start of the button row. */
  startButtons?: ReactNode;
  /** An alert dialog asks something that needs an answer. */
  alert?: boolean;
  /** A press on the backdrop closes only dialogs that ask for it. */
  closeOnBackdrop?: boolean;
  /** The body fits its content instead of scrolling. */
  fit?: boolean;
  className?: string;
  /** Names the dialog for tests and styles. */
  kind?: string;
}

export function DialogFrame(props: DialogFrameProps) {
  const core = useOverlayContext();
  const ref = useRef<HTMLDivElement | null>(null);
  const titleId = useId();
  const descriptionId = useId();
  const onCloseRef = useRef(props.onClose);
  onCloseRef.current = props.onClose;

  // Keys belong to the dialog while it is open; focus comes back on close.
  useEffect(() => {
    const had = document.activeElement;
    const resume = core.dispatcher.suspend();
    const dialog = ref.current;
    if (dialog) {
      const chosen = dialog.querySelector<HTMLElement>('[data-autofocus]');
      const usable = chosen && !(core.coarsePointer && isTextField(chosen));
      (usable ? chosen : dialog).focus({ preventScroll: true });
    }
    return () => {
      resume();
      restoreFocus(had);
    };
  }, [core]);

  const onKeyDown = (e: React.KeyboardEvent<HTMLDivElement>) => {
    if (e.nativeEvent.isComposing) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      onCloseRef.current();
      return;
    }
    if (e.key !== 'Tab' || !ref.current) return;
    cycleTab(e, ref.current);
  };

  return (
    <div
      className="ql-dialog-backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget && props.closeOnBackdrop) onCloseRef.current();
      }}
    >
      <div
        ref={ref}
        className={`ql-dialog${props.className ? ` ${props.className}` : ''}`}
        role={props.alert ? 'alertdialog' : 'dialog'}
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={props.description ? descriptionId : undefined}
        data-kind={props.kind}
        tabIndex={-1}
        onKeyDown={onKeyDown}
      >
        <div className="ql-dialog__head">
          <h2 id={titleId} className="ql-dialog__title">
            {props.title}
          </h2>
          <button
            type="button"
            className="ql-icon-button"
            aria-label={core.t('action.close')}
            data-tip={core.t('action.close')}
            onClick={() => onCloseRef.current()}
          >
            <X size={16} aria-hidden="true" />
          </button>
        </div>
        {props.description && (
          <p id={descriptionId} className="ql-dialog__description">
            {props.description}
          </p>
        )}
        <div className={`ql-dialog__body${props.fit ? ' ql-dialog__body--fit' : ''}`}>{props.children}</div>
        {(props.buttons || props.startButtons) && (
          <div className="ql-dialog__buttons">
            {props.startButtons && <div className="ql-dialog__buttons-start">{props.startButtons}</div>}
            <div className="ql-dialog__buttons-end">{props.buttons}</div>
          </div>
        )}
      </div>
    </div>
  );
}
