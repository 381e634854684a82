/** What one frame's painters share: the target, its geometry and the derived colours. */
import type { ColorTable } from './color-table';
import type { CellRange, DeviceGeometry } from './geometry';
import type { CanvasFactory, Ctx2D, DisplaySettings, RenderSource, Rgb, Theme, Viewport } from './types';

export interface DerivedColors {
  backdrop: Rgb;
  backdropCss: string;
  symbolInk: Rgb;
  dim: string;
  selection: string;
  accent: Rgb | null;
  accentCss: string;
  accentOutline: string;
}

export interface FrameContext {
  ctx: Ctx2D;
  g: DeviceGeometry;
  range: CellRange;
  source: RenderSource;
  table: ColorTable;
  theme: Theme;
  colors: DerivedColors;
  display: DisplaySettings;
  viewport: Viewport;
  now: number;
  canvasFactory: CanvasFactory;
  /** Device rectangle of the chart (staggered extension included). */
  chart: { x0: number; y0: number; x1: number; y1: number };
  /** Visible device area in unrotated coordinates. */
  view: { x0: number; y0: number; x1: number; y1: number };
  fontFamily: string;
  /** Asks for another frame at `at` (ms on the scheduler's clock). */
  wakeAt(at: number): void;
}
