/**
 * The assembled garment: every piece chart laid where it sits on the finished
 * garment, flat, seen from the front and (for garments with a back) the back.
 * Scene units are inches, x across from the centre, y up from the hem.
 */
import type { Pattern } from '../../core';
import type { GarmentInput } from '../model';
import type { Point } from '../numeric';
import type { Bounds } from '../illustration/model';

export type SceneViewName = 'front' | 'back';

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

/** The piece's own stitch grid laid over the scene: its centre, its turn and its size. */
export interface PieceFrame {
  /** The frame's centre in scene units. */
  position: Point;
  /** Degrees, counter-clockwise: the chart's up direction turned from the scene's. */
  angle: number;
  width: number;
  height: number;
  /** A second copy of a pair, drawn as its mirror image. */
  mirrored: boolean;
}

/** A letter or name patch sewn onto the piece. */
export interface ScenePatch {
  area: string;
  character: string;
}

export interface Placement {
  pieceId: string;
  /** Which of the piece's copies this is (0 for the first). */
  copy: number;
  /** The outer ring, counter-clockwise or not; rings are closed implicitly. */
  ring: Point[];
  holes: Point[][];
  /** Drawing order within the view: higher is drawn later, on top. */
  z: number;
  /** How far back the layer sits, 0 (front-most) to 1, for the moving picture. */
  depth: number;
  /** A factor that darkens the colours (1: none), e.g. a collar's inside. */
  shade: number;
  frame: PieceFrame;
  /** The colour the piece is mostly worked in, for flat drawings. */
  fill: Rgb;
  /** No chart of this piece was found: it shows as an outline. */
  missing: boolean;
  /** The piece is part of the garment but not seen in this view. */
  hidden: boolean;
  /** The chart's rows. */
  rows: number;
  /** Each chart row's two ends across the frame, top row first, in scene units. */
  rowEnds: [Point, Point][];
  patch?: ScenePatch;
}

export interface SceneMarks {
  zippers: { path: Point[]; halfWidth: number; colour: string }[];
  snaps: Point[];
  buttons: { centre: Point; diameter: number }[];
  slits: Point[][];
}

export interface SceneView {
  view: SceneViewName;
  placements: Placement[];
  bounds: Bounds;
  marks: SceneMarks;
}

export interface ScenePiece {
  id: string;
  qty: number;
  present: boolean;
  /** The chart's rows when present, else the drafted rows. */
  rows: number;
}

export interface GarmentScene {
  garmentId: string;
  size: string;
  views: { front: SceneView; back?: SceneView };
  pieces: ScenePiece[];
}

/** The set a scene is built for: its garment, size and stored request. */
export interface SceneSetRef {
  garmentId: string;
  size: string;
  setId?: string | null;
  input?: GarmentInput | null;
}

export interface SceneOptions {
  /** The zip hoodie's hood up over the head (else down on the back). */
  hoodUp?: boolean;
}

export interface SceneAnswer {
  scene: GarmentScene;
  missing: string[];
  /** The layout was drafted from the size alone: piece sizes come from the saved counts and gauge. */
  approximate: boolean;
}

export type PieceCharts = Readonly<Record<string, Pattern | undefined>>;
