// Stepping through the pieces of a garment open in the active chart tab.
import type { CommandRecord } from './types';

/** What the piece commands need of the open charts. */
export interface GarmentPieceSource {
  /** The active chart tab's garment: its pieces (loaded or not) and the active key; null for a plain chart. */
  activeGarment(): { tabId: string; pieces: readonly { key: string; loaded: boolean }[]; active: string } | null;
  setActivePiece(tabId: string, key: string): boolean;
}

/** The loaded piece `step` places away from the active one, wrapping round; null when there is no other. */
export function steppedPiece(pieces: readonly { key: string; loaded: boolean }[], active: string, step: 1 | -1): string | null {
  const loaded = pieces.filter((p) => p.loaded);
  if (loaded.length < 2) return null;
  const at = loaded.findIndex((p) => p.key === active);
  const next = at < 0 ? 0 : (at + step + loaded.length) % loaded.length;
  return loaded[next]!.key;
}

export function pieceCommands(source: GarmentPieceSource): CommandRecord[] {
  const step = (id: string, labelKey: string, icon: string, by: 1 | -1): CommandRecord => ({
    id,
    labelKey,
    group: 'view',
    icon,
    repeat: true,
    isVisible: () => source.activeGarment() !== null,
    isEnabled: () => {
      const garment = source.activeGarment();
      return garment !== null && steppedPiece(garment.pieces, garment.active, by) !== null;
    },
    run: () => {
      const garment = source.activeGarment();
      const key = garment && steppedPiece(garment.pieces, garment.active, by);
      return key ? source.setActivePiece(garment.tabId, key) : false;
    },
  });
  return [step('pm.prevPiece', 'pm.pieces.prev', 'chevron-left', -1), step('pm.nextPiece', 'pm.pieces.next', 'chevron-right', 1)];
}
