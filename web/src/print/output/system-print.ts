/**
 * Printing through the system's print dialog: each page painted on one
 * reused canvas at the print resolution and kept as a PNG, a print-only
 * page rule of the first document's size, a hidden `ql-print-root` holding
 * one picture per page, then the print dialog. Everything added is removed
 * when printing ends, fails or is stopped.
 */
import type { CanvasFactory, CanvasLike } from '../../render/types';
import { renderPrintPage } from '../canvas-surface';
import type { PrintDocument } from '../print-document';
import { JobCancelled } from '../write-pdf';
import type { PageRef } from './page-range';

export const PRINT_ROOT_ID = 'ql-print-root';
export const PRINTING_CLASS = 'ql-printing';
const RULE_ID = 'ql-print-page-rule';

export interface SystemPrintDeps {
  doc: Document;
  /** Opens the system print dialog; answers when it has closed. */
  print(): void | Promise<void>;
  /** A canvas for painting pages; the page's own when absent. */
  canvas?: CanvasLike;
  /** Makes the scratch canvases a page's pictures are drawn through. */
  canvasFactory?: CanvasFactory;
  /** The canvas's picture as PNG bytes or a blob. */
  encode(canvas: CanvasLike): Promise<Blob>;
  onProgress?(done: number, total: number): void;
  cancelled?(): boolean;
  createUrl?(blob: Blob): string;
  revokeUrl?(url: string): void;
}

const inches = (points: number) => (points / 72).toFixed(3);
const turn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** Takes away what a print left behind: the root, its pictures, the page rule and the class. */
export function removePrintRoot(doc: Document, revoke: (url: string) => void = (url) => URL.revokeObjectURL(url)): void {
  const root = doc.getElementById(PRINT_ROOT_ID);
  if (root) {
    for (const img of Array.from(root.querySelectorAll('img'))) if (img.src.startsWith('blob:')) revoke(img.src);
    root.remove();
  }
  doc.getElementById(RULE_ID)?.remove();
  doc.documentElement.classList.remove(PRINTING_CLASS);
}

/** Answers the number of pages sent. */
export async function printPages(documents: readonly PrintDocument[], pages: readonly PageRef[], dpi: number, deps: SystemPrintDeps): Promise<number> {
  const { doc } = deps;
  const first = documents[0];
  if (!first || pages.length === 0) return 0;
  const createUrl = deps.createUrl ?? ((blob: Blob) => URL.createObjectURL(blob));
  const revoke = deps.revokeUrl ?? ((url: string) => URL.revokeObjectURL(url));
  removePrintRoot(doc, revoke);
  const urls: string[] = [];
  const release = () => { for (const url of urls.splice(0)) revoke(url); };
  const canvas = deps.canvas ?? (doc.createElement('canvas') as unknown as CanvasLike);
  const scale = dpi / 72;
  try {
    for (const [i, ref] of pages.entries()) {
      const document = documents[ref.document]!;
      renderPrintPage(document, ref.page, { scale, canvas, ...(deps.canvasFactory ? { canvasFactory: deps.canvasFactory } : {}) });
      urls.push(createUrl(await deps.encode(canvas)));
      deps.onProgress?.(i + 1, pages.length);
      await turn();
      if (deps.cancelled?.()) throw new JobCancelled();
    }
    const rule = doc.createElement('style');
    rule.id = RULE_ID;
    rule.textContent = `@media print { @page { size: ${inches(first.width)}in ${inches(first.height)}in; margin: 0; } }`;
    doc.head.append(rule);
    const root = doc.createElement('div');
    root.id = PRINT_ROOT_ID;
    root.setAttribute('aria-hidden', 'true');
    const pictures = pages.map((ref, i) => {
      const document = documents[ref.document]!;
      const img = doc.createElement('img');
      img.alt = '';
      img.style.width = `${inches(document.width)}in`;
      img.style.height = `${inches(document.height)}in`;
      img.src = urls[i]!;
      root.append(img);
      return img;
    });
    doc.body.append(root);
    doc.documentElement.classList.add(PRINTING_CLASS);
    urls.length = 0;
    await Promise.all(pictures.map((img) => (typeof img.decode === 'function' ? img.decode().catch(() => undefined) : undefined)));
    await deps.print();
    return pages.length;
  } finally {
    release();
    removePrintRoot(doc, revoke);
  }
}
