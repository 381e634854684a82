/**
 * The border tool, and the keys and presses every open draft answers: a
 * press on the draft drags it, arrows nudge it, Enter places it, Esc cancels
 * it. Choosing the border tool starts a border draft; leaving it cancels one
 * (a motif draft stays open across tools).
 */
import {
  borderSpecOf, cancelDraft, commitDraft, currentDraft, draftCovers, draftDragSession, nudgeDraft, refreshDraft, showDraftGhost, startDraft,
} from '../drafts';
import type { ToolHost, ToolUnit } from './tool-host';

export const borderTool: ToolUnit = {
  ids: ['border'],
  install(host) {
    let builtFor = '';
    const gridKey = () => `${host.doc.pattern.grid.cols}x${host.doc.pattern.grid.rows}`;

    host.store.subscribe((next, prev) => {
      if (next.tool !== prev.tool) {
        const draft = currentDraft(host);
        if (prev.tool === 'border' && draft?.spec.kind === 'border') cancelDraft(host);
        if (next.tool === 'border') {
          builtFor = gridKey();
          startDraft(host, borderSpecOf(host));
        }
      }
      if ((next.tool !== prev.tool || next.currentKey !== prev.currentKey) && currentDraft(host)) showDraftGhost(host);
    });

    host.hooks.escape.unshift(() => {
      if (!currentDraft(host)) return false;
      cancelDraft(host);
      return true;
    });
    host.hooks.arrow.unshift((dx, dy, _shift, extending) => {
      if (!currentDraft(host) || extending) return false;
      nudgeDraft(host, dx, dy);
      return true;
    });
    host.hooks.contact.unshift((_contact, hit) => {
      if (!currentDraft(host)) return undefined;
      if (draftCovers(host, hit.col, hit.row)) return draftDragSession(host, hit);
      return host.store.get().tool === 'border' ? null : undefined;
    });
    host.hooks.notices.push(() => {
      const draft = currentDraft(host);
      if (draft?.spec.kind === 'border' && gridKey() !== builtFor) {
        builtFor = gridKey();
        refreshDraft(host);
      }
    });

    return {
      at() {
        if (currentDraft(host)) return commitDraft(host);
        startDraft(host, borderSpecOf(host));
        return false;
      },
    };
  },
};
