/** The editor's status report, kept apart so that the shell's stores can hold it without the editor's host inputs. */
import type { ToolId } from './ui-store';

/** The status the editor reports; the shell's status bar keeps it per tab. */
export interface EditorStatus {
  toolId: ToolId;
  cursor: { row: number; col: number } | null;
  colorUnderPointer: { key: number; count: number } | null;
  zoomPercent: number;
  selection: { cols: number; rows: number } | null;
  blockPx: number;
  mirror?: string;
  layerName?: string;
  hiddenLayers?: number;
  finishedLook?: true;
  spotlight?: { colorName: string; joins: number };
}
