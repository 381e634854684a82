/**
 * The clip-art dialogs' modal frame: focus moves in on opening and back on
 * closing, Escape closes (unless `busy`), Tab and Shift+Tab stay inside.
 */
import { useEffect, type DragEvent, type KeyboardEvent, type ReactNode } from 'react';
import { useModalDialog } from '../dialog-focus';

export interface ModalFrameProps {
  title: string;
  kind: string;
  closeLabel: string;
  onClose: () => void;
  busy?: boolean;
  children: ReactNode;
  onDropFiles?: (files: File[]) => void;
}

export function ModalFrame(props: ModalFrameProps) {
  const { ref, titleId, dialog } = useModalDialog({
    escape: () => {
      if (!props.busy) props.onClose();
    },
  });

  // A view that replaced the focused control leaves the keyboard inside the dialog.
  useEffect(() => {
    const dialog = ref.current;
    if (dialog && !dialog.contains(document.activeElement)) (dialog.querySelector<HTMLElement>('[data-autofocus]') ?? dialog).focus({ preventScroll: true });
  });

  const onKeyDown = (ev: KeyboardEvent<HTMLDivElement>) => {
    if (ev.nativeEvent.isComposing) return;
    dialog.onKeyDown(ev);
    // Keys typed here are the dialog's, never the editor's shortcuts.
    ev.stopPropagation();
  };
  const onDragOver = (ev: DragEvent) => {
    if (props.onDropFiles && ev.dataTransfer.types.includes('Files')) ev.preventDefault();
  };
  const onDrop = (ev: DragEvent) => {
    if (!props.onDropFiles) return;
    ev.preventDefault();
    ev.stopPropagation();
    props.onDropFiles([...ev.dataTransfer.files]);
  };

  return (
    <div className="ql-clipart-backdrop">
      <div {...dialog} className="ql-clipart" data-kind={props.kind} onKeyDown={onKeyDown} onDragOver={onDragOver} onDrop={onDrop}>
        <div className="ql-clipart__head">
          <h2 id={titleId} className="ql-panel__title">{props.title}</h2>
          <button type="button" className="ql-clipart__close" aria-label={props.closeLabel} disabled={props.busy} onClick={props.onClose}>×</button>
        </div>
        {props.children}
      </div>
    </div>
  );
}
