/**
 * The modal frame of the chart's size dialogs: the chart stays visible behind
 * it (it shows the preview), a pointer press outside cancels, Escape cancels,
 * Enter confirms, Tab stays inside, and focus goes back where it was.
 */
import { useId, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { keepTabInside, useDialogFocus } from '../dialog-focus';

export interface SizeDialogFrameProps {
  title: string;
  kind: string;
  onCancel: () => void;
  /** Enter; ignored while the dialog cannot confirm. */
  onConfirm: () => void;
  children: ReactNode;
  actions: ReactNode;
}

export function SizeDialogFrame(props: SizeDialogFrameProps) {
  const ref = useRef<HTMLDivElement | null>(null);
  const titleId = useId();
  const latest = useRef(props);
  latest.current = props;

  useDialogFocus(ref);

  const onKeyDown = (ev: KeyboardEvent<HTMLDivElement>) => {
    if (ev.nativeEvent.isComposing) return;
    if (ev.key === 'Escape') {
      ev.preventDefault();
      ev.stopPropagation();
      latest.current.onCancel();
    } else if (ev.key === 'Enter' && !(ev.target instanceof HTMLButtonElement)) {
      ev.preventDefault();
      ev.stopPropagation();
      latest.current.onConfirm();
    } else if (ev.key === 'Tab' && ref.current) {
      keepTabInside(ev, ref.current);
    }
  };

  return (
    <div
      className="ql-sizedialog-backdrop"
      onPointerDown={(ev) => {
        if (ev.target === ev.currentTarget) latest.current.onCancel();
      }}
    >
      <div
        ref={ref}
        className="ql-sizedialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        data-kind={props.kind}
        tabIndex={-1}
        onKeyDown={onKeyDown}
      >
        <h2 id={titleId} className="ql-panel__title">{props.title}</h2>
        {props.children}
        <div className="ql-sizedialog__actions">{props.actions}</div>
      </div>
    </div>
  );
}
