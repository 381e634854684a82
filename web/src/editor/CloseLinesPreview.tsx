/** The backstitch lines Close lines proposes, drawn over the chart and following every change of view. */
import type { EditorController } from './canvas/controller';
import { useUiState, useViewTick } from './react-bindings';
import { closeLinesPreviewScreen } from './tools/close-lines';

export function CloseLinesPreview({ ctl }: { ctl: EditorController }) {
  useUiState(ctl.store, (s) => s.closeLines);
  useViewTick(ctl);
  const line = closeLinesPreviewScreen(ctl);
  if (!line) return null;
  return (
    <svg className="ql-close-lines-preview" aria-hidden="true" focusable="false">
      <path d={line.path} fill="none" stroke="var(--color-accent, #2563eb)" strokeWidth={line.width} strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}
