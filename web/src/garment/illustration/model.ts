/** The schematic pictures of finished garments: coloured regions in inches, x across from the centre, y up from the hem. */
import type { FinishedRecord, GarmentGauge } from '../model';
import type { Point } from '../numeric';

export type IllustrationView = 'front' | 'back';

export interface IllustrationRegion {
  id: string;
  section: string;
  /** A closed polygon in inches. */
  outline: Point[];
  holes?: Point[][];
  pieceId?: string;
  /** Which of a piece's copies the region draws (0 for the first). */
  copy?: number;
}

export interface Bounds {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

export interface IllustrationButton {
  centre: Point;
  diameter: number;
}

export interface IllustrationLandmark {
  id: string;
  y: number;
  halfWidth: number;
}

export interface IllustrationZipper {
  path: Point[];
  halfWidth: number;
  colour: string;
}

export interface GarmentIllustration {
  status: 'illustration';
  view: IllustrationView;
  regions: IllustrationRegion[];
  seams: Point[][];
  finished: FinishedRecord;
  bounds: Bounds;
  buttons?: IllustrationButton[];
  snaps?: Point[];
  ribs?: Point[][];
  landmarks?: IllustrationLandmark[];
  pocketSlits?: Point[][];
  zippers?: IllustrationZipper[];
}

export interface FinishedGarmentLayer {
  id: string;
  section: string;
  polygon: Point[];
  /** The seam the layer hangs from, e.g. `body.armhole` or `sleeve_left.bottom`. */
  joins?: string;
}

/** The women's jacket's picture, as layers hung from their seams. */
export interface FinishedGarmentLayers {
  kind: 'finishedGarment';
  view: IllustrationView;
  units: 'in';
  status: 'illustration';
  finished: FinishedRecord;
  layers: FinishedGarmentLayer[];
  snaps: Point[];
  pocketSlits: Point[][];
  bounds: Bounds;
  bustExtraHeightIn: number;
  /** The front's bust points, for the measuring figure. */
  landmarks?: IllustrationLandmark[];
  frontLap: 'rightOverLeft';
  gauge: GarmentGauge;
}

export interface IllustrationRefusal {
  status: 'error';
  code: string;
  message: string;
}

export type IllustrationAnswer = GarmentIllustration | FinishedGarmentLayers | IllustrationRefusal;

export interface IllustrationOptions {
  view?: IllustrationView;
  /** The women's jacket's sleeves: degrees below the horizontal, 30–80. */
  sleeveAngle?: number;
  /** The zip hoodie's hood: up over the head or down on the back. */
  hoodUp?: boolean;
}
