/** The messages between the picture session and its engine client. */
import type { Mask } from './background';
import type { ComposePlan } from './compose';
import type { PhotoChartResult } from './convert';
import type { FaceInput, FaceThresholds } from './face-input';
import type { RgbaPicture } from './picture-checks';
import type { PictureAnalysis, Picture } from './picture-ops';
import type { PhotoRunSettings } from './run-settings';
import type { PhotoStage } from './work';

export type SessionRequest =
  | { type: 'load'; image: RgbaPicture; layerId?: number }
  | { type: 'addLayer'; id: number; image: RgbaPicture }
  | { type: 'dropLayer'; id: number }
  | { type: 'compose'; plan: ComposePlan }
  | { type: 'loadEmbroidery'; name: string; bytes: Uint8Array }
  | { type: 'run'; job: number; settings: PhotoRunSettings; recommend?: boolean }
  | { type: 'cancel'; job: number }
  | { type: 'subjectInput'; id: number; rotation: number; maxSide: number }
  | { type: 'picture'; id: number; rotation: number; maxSide: number }
  | { type: 'subjectMask'; id: number; mask?: Mask | null }
  | { type: 'protect'; id: number; mask?: Mask | null; eyes?: unknown }
  | { type: 'edgeMask'; id: number; mask?: Mask | null }
  | { type: 'inpaint'; id: number; image: RgbaPicture; mask: Mask }
  | { type: 'patch'; id: number; rotation: number; x: number; y: number; image: RgbaPicture; displayMaxSide: number }
  | { type: 'faceInput'; id: number; rotation: number; thresholds?: FaceThresholds };

export interface EmbroideryInfo {
  format: string;
  notes?: string;
  skippedSections?: unknown;
  designName?: string;
  stitchCount: number;
  widthMm: number;
  heightMm: number;
  colorBlocks: number;
  colorsFromFile: boolean;
  warnings: unknown;
  detectedBy: string;
}

export type SessionAnswer =
  | { type: 'loaded'; analysis: PictureAnalysis }
  | { type: 'layerAdded'; id: number }
  | { type: 'composed'; analysis: PictureAnalysis; width: number; height: number }
  | { type: 'loadedEmbroidery'; analysis: PictureAnalysis; info: EmbroideryInfo; width: number; height: number; display: Picture }
  | { type: 'progress'; job: number; stage: PhotoStage; fraction: number }
  | { type: 'result'; job: number; result: PhotoChartResult }
  | { type: 'cancelled'; job: number }
  | { type: 'subjectInput'; id: number; image: Picture }
  | { type: 'picture'; id: number; image: Picture }
  | { type: 'patched'; id: number; display: Picture }
  | { type: 'faceInput'; id: number; input: FaceInput }
  | {
      type: 'error';
      message: string;
      job?: number;
      subjectInput?: number;
      picture?: number;
      patch?: number;
      faceInput?: number;
    };

/** Sends an answer, moving the named buffers. */
export type PostAnswer = (answer: SessionAnswer, transfer: ArrayBuffer[]) => void;
