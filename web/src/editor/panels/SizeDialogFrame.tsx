/**
 * The modal frame of the chart's size dialogs: the chart stays visible behind
 * it (it shows the preview), a pointer press outside cancels, Escape cancels,
 * Enter confirms, Tab stays inside, and focus goes back where it was.
 */
import { type ReactNode } from 'react';
import { useModalDialog } from '../dialog-focus';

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
  const { titleId, dialog } = useModalDialog({ escape: props.onCancel, enter: props.onConfirm });

  return (
    <div
      className="ql-sizedialog-backdrop"
      onPointerDown={(ev) => {
        if (ev.target === ev.currentTarget) props.onCancel();
      }}
    >
      <div {...dialog} className="ql-sizedialog" data-kind={props.kind}>
        <h2 id={titleId} className="ql-panel__title">{props.title}</h2>
        {props.children}
        <div className="ql-sizedialog__actions">{props.actions}</div>
      </div>
    </div>
  );
}
