/** One off-screen canvas packed in shelves with small repeated drawings. */
import type { CanvasFactory, CanvasLike, Ctx2D } from './types';

export const ATLAS_SIDE = 2048;
export const SPRITE_MAX = 128;

interface Shelf { y: number; h: number; x: number }
export interface Sprite { canvas: CanvasLike; x: number; y: number; w: number; h: number }

export class SpriteAtlas {
  private canvas: CanvasLike | null = null;
  private ctx: Ctx2D | null = null;
  private shelves: Shelf[] = [];
  private bottom = 0;
  private readonly sprites = new Map<string, Sprite>();
  resets = 0;

  constructor(private readonly factory: CanvasFactory, private readonly side = ATLAS_SIDE) {}

  get bytes(): number { return this.canvas ? this.canvas.width * this.canvas.height * 4 : 0; }

  /** The sprite for `key`, drawn once by `draw` at its origin; null when it cannot be cached. */
  get(key: string, w: number, h: number, draw: (ctx: Ctx2D, x: number, y: number) => void): Sprite | null {
    const hit = this.sprites.get(key);
    if (hit) return hit;
    w = Math.ceil(w); h = Math.ceil(h);
    if (w <= 0 || h <= 0 || w > this.side || h > this.side) return null;
    let place = this.allocate(w, h);
    if (!place) { this.clear(); this.resets++; place = this.allocate(w, h); }
    if (!place || !this.ctx || !this.canvas) return null;
    const ctx = this.ctx;
    ctx.save();
    ctx.beginPath();
    ctx.rect(place.x, place.y, w, h);
    ctx.clip();
    draw(ctx, place.x, place.y);
    ctx.restore();
    const sprite = { canvas: this.canvas, x: place.x, y: place.y, w, h };
    this.sprites.set(key, sprite);
    return sprite;
  }

  clear(): void {
    this.sprites.clear();
    this.shelves = [];
    this.bottom = 0;
    if (this.ctx && this.canvas) this.ctx.clearRect(0, 0, this.canvas.width, this.canvas.height);
  }

  release(): void {
    this.clear();
    if (this.canvas) { this.canvas.width = 0; this.canvas.height = 0; }
    this.canvas = null; this.ctx = null;
  }

  private allocate(w: number, h: number): { x: number; y: number } | null {
    if (!this.canvas) {
      this.canvas = this.factory(this.side, this.side);
      this.ctx = this.canvas.getContext('2d') as Ctx2D | null;
      if (!this.ctx) return null;
    }
    for (const s of this.shelves) {
      if (s.h === h && s.x + w <= this.side) { const at = { x: s.x, y: s.y }; s.x += w + 1; return at; }
    }
    if (this.bottom + h > this.side) return null;
    const shelf = { y: this.bottom, h, x: w + 1 };
    this.shelves.push(shelf);
    this.bottom += h + 1;
    return { x: 0, y: shelf.y };
  }
}
