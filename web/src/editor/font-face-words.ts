/**
 * Words drawn in a font's own face for the font list and the font browser:
 * the face's outlines laid out on one line and scaled so its capitals stand
 * a fixed number of pixels tall, moved so nothing falls off the canvas.
 */
import type { OutlineCommand, OutlineFace } from '../fonts';

export interface FaceWordsDrawing {
  width: number;
  height: number;
  /** Outline commands in canvas pixels, y growing downward. */
  commands: OutlineCommand[];
}

/** Capitals in a row's or card's sample stand this many pixels tall. */
export const FACE_WORDS_CAP_PX = 16;
/** Longer words are cut at this width rather than making an unbounded canvas. */
export const FACE_WORDS_MAX_PX = 2000;
/** Only this many characters are laid out: a sample never needs more, and a long name costs nothing. */
export const FACE_WORDS_MAX_CHARS = 120;

/** The words in the face at `capPx` tall capitals; null when nothing would show (no words, no outline, an unusable face). */
export function faceWordsDrawing(face: Pick<OutlineFace, 'layoutLine' | 'unitsPerEm' | 'capHeight'>, words: string, capPx = FACE_WORDS_CAP_PX): FaceWordsDrawing | null {
  const text = Array.from((words.split('\n', 1)[0] ?? '').slice(0, FACE_WORDS_MAX_CHARS * 2)).slice(0, FACE_WORDS_MAX_CHARS).join('');
  if (text.trim() === '') return null;
  const cap = face.capHeight > 0 ? face.capHeight : face.unitsPerEm * 0.7;
  if (!(cap > 0) || !(capPx > 0)) return null;
  let line;
  try {
    line = face.layoutLine(text);
  } catch {
    return null;
  }
  if (line.commands.length === 0) return null;
  let minX = 0, minY = -cap, maxX = line.advance, maxY = 0;
  const see = (x: number, y: number) => {
    minX = Math.min(minX, x); maxX = Math.max(maxX, x);
    minY = Math.min(minY, y); maxY = Math.max(maxY, y);
  };
  // Control points bound their curves, so the box holds every stroke.
  for (const c of line.commands) {
    see(c.x, c.y);
    if (c.type === 'Q' || c.type === 'C') see(c.x1, c.y1);
    if (c.type === 'C') see(c.x2, c.y2);
  }
  if (![minX, minY, maxX, maxY].every(Number.isFinite)) return null;
  const k = capPx / cap;
  const px = (x: number) => (x - minX) * k + 1;
  const py = (y: number) => (y - minY) * k + 1;
  const commands = line.commands.map((c): OutlineCommand => {
    if (c.type === 'Q') return { type: 'Q', x1: px(c.x1), y1: py(c.y1), x: px(c.x), y: py(c.y) };
    if (c.type === 'C') return { type: 'C', x1: px(c.x1), y1: py(c.y1), x2: px(c.x2), y2: py(c.y2), x: px(c.x), y: py(c.y) };
    return { type: c.type, x: px(c.x), y: py(c.y) };
  });
  return {
    width: Math.min(FACE_WORDS_MAX_PX, Math.ceil((maxX - minX) * k) + 2),
    height: Math.ceil((maxY - minY) * k) + 2,
    commands,
  };
}

/** Fills the drawing on a canvas context in one colour. */
export function paintFaceWords(g: CanvasRenderingContext2D, drawing: FaceWordsDrawing, colour: string): void {
  g.beginPath();
  for (const c of drawing.commands) {
    if (c.type === 'M') g.moveTo(c.x, c.y);
    else if (c.type === 'L') g.lineTo(c.x, c.y);
    else if (c.type === 'Q') g.quadraticCurveTo(c.x1, c.y1, c.x, c.y);
    else if (c.type === 'C') g.bezierCurveTo(c.x1, c.y1, c.x2, c.y2, c.x, c.y);
  }
  g.fillStyle = colour;
  g.fill('nonzero');
}
