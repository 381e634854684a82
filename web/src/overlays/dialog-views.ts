// Which view draws each dialog kind. Areas add their own kinds where the
// root view joins the tables.
import type { ComponentType } from 'react';
import type { DialogRecord } from './store';

export interface DialogViewProps<D extends DialogRecord = DialogRecord> {
  dialog: D;
  /** Closes this dialog (a question not yet answered answers "cancel"). */
  close: () => void;
}

export type DialogViews = Readonly<Record<string, ComponentType<DialogViewProps>>>;
