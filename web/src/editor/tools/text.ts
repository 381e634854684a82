/**
 * The text tool on the chart: a press starts a text draft where the words
 * should go, a press outside an open draft places words that are not blank
 * (else starts again there), Esc places them (blank words are cancelled),
 * and leaving the tool places or cancels the draft the same way. Words of
 * a cancelled draft are remembered and come back with the tool.
 */
import { cancelDraft, currentDraft, draftDragSession } from '../drafts';
import { cornerDragSession, onTextWords, textCornerAt, textDraftCovers, wordsPressSession } from '../text-frame';
import { commitTextDraft, editTextLayer, startTextDraft, stepText, textLayerIdAt, textSpecOf } from '../text-place';
import type { ToolHost, ToolUnit } from './tool-host';

const REMEMBERED_KEY = 'text.rememberedWords';
/** Two presses on the same placed words this close together open them for change. */
export const DOUBLE_PRESS_MS = 450;

const textDraft = (host: ToolHost) => {
  const draft = currentDraft(host);
  return draft?.spec.kind === 'text' ? draft : null;
};

/** Places words that are not blank, else cancels; blank or not, the draft is closed. */
export function finishTextDraft(host: ToolHost): boolean {
  const draft = textDraft(host);
  if (!draft) return false;
  if (textSpecOf(host).text.trim() === '') {
    cancelTextDraft(host);
    return false;
  }
  return commitTextDraft(host);
}

/** Cancels the text draft, remembering new words so choosing the tool again brings them back. */
export function cancelTextDraft(host: ToolHost): void {
  if (!textDraft(host)) return;
  const spec = textSpecOf(host);
  if (spec.layerId === null && spec.text.trim() !== '') host.toolMemory.set(REMEMBERED_KEY, spec.text);
  cancelDraft(host);
  host.store.set({ textSpec: { ...spec, text: '', layerId: null } as unknown as Record<string, unknown> });
}

export const textTool: ToolUnit = {
  ids: ['text'],
  install(host) {
    host.store.subscribe((next, prev) => {
      if (next.tool === prev.tool) return;
      if (prev.tool === 'text') finishTextDraft(host);
      if (next.tool === 'text') {
        const remembered = host.toolMemory.get(REMEMBERED_KEY);
        if (typeof remembered === 'string' && textSpecOf(host).text === '') {
          host.toolMemory.delete(REMEMBERED_KEY);
          host.store.set({ textSpec: { ...textSpecOf(host), text: remembered } as unknown as Record<string, unknown> });
        }
      }
    });

    host.hooks.undo.unshift(() => stepText(host, 'undo'));
    host.hooks.redo.unshift(() => stepText(host, 'redo'));

    // In front of the drafts' own Esc, which would cancel the words.
    host.hooks.escape.unshift(() => {
      if (!textDraft(host)) return false;
      finishTextDraft(host);
      return true;
    });
    let lastWordsPress: number | null = null;
    host.hooks.contact.unshift((contact, hit) => {
      if (host.store.get().tool !== 'text' || !host.canEdit()) return undefined;
      // A press on a corner handle sizes the words; one inside the frame drags the draft.
      const sizing = textCornerAt(host, contact, hit) ? cornerDragSession(host, hit) : null;
      if (sizing) return sizing;
      if (onTextWords(host, hit.col, hit.row)) {
        const now = performance.now();
        const double = lastWordsPress !== null && now - lastWordsPress <= DOUBLE_PRESS_MS;
        lastWordsPress = double ? null : now;
        return wordsPressSession(host, hit, draftDragSession(host, hit), double);
      }
      if (textDraftCovers(host, hit.col, hit.row)) {
        const drag = draftDragSession(host, hit);
        // The press gave the chart the focus: the words field takes the typing back once it is over.
        return { ...drag, end: () => { drag.end(); host.store.set({ textTyping: true }); } };
      }
      if (textDraft(host) && textSpecOf(host).text.trim() !== '') finishTextDraft(host);
      else startTextDraft(host, { col: hit.col, row: hit.row });
      return null;
    });

    // With any tool, a second press on placed words within the double-press time opens them for change.
    let lastPress: { at: number; layerId: string } | null = null;
    host.hooks.contact.unshift((_contact, hit) => {
      const layerId = textLayerIdAt(host.doc.pattern, hit.col, hit.row);
      const now = performance.now();
      const again = layerId !== null && lastPress?.layerId === layerId && now - lastPress.at <= DOUBLE_PRESS_MS;
      lastPress = layerId !== null && !again ? { at: now, layerId } : null;
      if (!again || (textDraft(host) && textSpecOf(host).layerId === layerId)) return undefined;
      return editTextLayer(host, layerId) ? null : undefined;
    });

    return {
      at(_tool, col, row) {
        if (textDraft(host)) return finishTextDraft(host);
        startTextDraft(host, { col, row });
        return false;
      },
    };
  },
};
