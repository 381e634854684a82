/** Display-name keys of pieces. */
import type { GarmentPiece } from './model';

const PANTS_LIKE = /^(lounge-pants|overalls)/;

export function pieceNameKey(garmentId: string, piece: Pick<GarmentPiece, 'id' | 'sleeveSide'>): string {
  const id = piece.id;
  if (garmentId.startsWith('fit-flare-dress') && (id === 'skirt_front' || id === 'skirt_back')) return `piece.dress_${id}`;
  if (id.startsWith('hoodie_letter_')) return 'piece.hoodieLetter';
  if (garmentId.startsWith('cardigan') && (id === 'hood_left' || id === 'hood_right')) return `piece.cardigan_${id}`;
  if (id === 'sleeve' && piece.sleeveSide === 'left') return 'piece.sleeve_left';
  if (PANTS_LIKE.test(garmentId) && (id === 'front_left' || id === 'front_right')) return `piece.pants_${id}`;
  return `piece.${id}`;
}
