// Edit-menu clipboard items acting on the text field that had focus.
import { isTextField } from '../commands';

export type TextActionName = 'undo' | 'redo' | 'cut' | 'copy' | 'paste' | 'selectAll';

export const TEXT_ACTIONS: Readonly<Record<string, { name: TextActionName; labelKey: string }>> = {
  'edit.undo': { name: 'undo', labelKey: 'cmd.undo' },
  'edit.redo': { name: 'redo', labelKey: 'cmd.redo' },
  'edit.cut': { name: 'cut', labelKey: 'cmd.cut' },
  'edit.copy': { name: 'copy', labelKey: 'cmd.copy' },
  'edit.paste': { name: 'paste', labelKey: 'cmd.paste' },
  'edit.selectAll': { name: 'selectAll', labelKey: 'cmd.selectAll' },
};

export interface TextActionHooks {
  /** Reads the clipboard's text; rejects when the web view refuses. */
  readText?: () => Promise<string>;
  toast: (message: string) => void;
  t: (key: string) => string;
}

function execute(doc: Document, name: string): boolean {
  try {
    return doc.execCommand(name);
  } catch {
    return false;
  }
}

function insertText(field: HTMLElement, text: string): boolean {
  if (field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement) {
    const start = field.selectionStart ?? field.value.length;
    const end = field.selectionEnd ?? start;
    field.setRangeText(text, start, end, 'end');
    field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste', data: text }));
    return true;
  }
  try {
    return field.ownerDocument.execCommand('insertText', false, text);
  } catch {
    return false;
  }
}

/** Acts on the field; every way failing ends in the toast. */
export async function runTextAction(name: TextActionName, field: HTMLElement, hooks: TextActionHooks): Promise<boolean> {
  const doc = field.ownerDocument;
  if (!field.isConnected || !isTextField(field)) {
    hooks.toast(hooks.t('menu.textEditFailed'));
    return false;
  }
  field.focus({ preventScroll: true });
  if (name === 'selectAll') {
    if (field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement) field.select();
    else execute(doc, 'selectAll');
    return true;
  }
  if (execute(doc, name)) return true;
  if (name === 'paste' && hooks.readText) {
    try {
      const text = await hooks.readText();
      if (doc.activeElement === field && insertText(field, text)) return true;
    } catch {
      // The clipboard could not be read: the toast below says what to do.
    }
  }
  hooks.toast(hooks.t('menu.textEditFailed'));
  return false;
}
