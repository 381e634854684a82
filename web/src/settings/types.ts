import type { InstructionFormat, InstructionPreset } from '../instructions/format-reader';
import type { CustomTheme } from "../theme/custom";

export const CRAFT_IDS = [
  'crossStitch', 'c2c', 'graphghan', 'tapestry', 'mosaicOverlay', 'mosaicInset', 'filet', 'tunisian',
  'grannyPixel', 'knitStranded', 'knitIntarsia', 'diamondPainting', 'beadLoom', 'beadPeyote', 'beadBrick', 'weaving',
] as const;
export type CraftId = (typeof CRAFT_IDS)[number];

export interface PrintSections {
  cover: boolean;
  notes: boolean;
  materials: boolean;
  chart: boolean;
  instructions: boolean;
  terms: boolean;
}

export interface TileMemory {
  stitch?: string;
  sizeId?: string;
  yarnWeight?: number;
  usedAt?: number;
  custom?: { width: number; height: number; by: 'finished' | 'count' };
}

export type WatermarkPosition =
  | 'topLeft' | 'topCenter' | 'topRight' | 'middleLeft' | 'center' | 'middleRight'
  | 'bottomLeft' | 'bottomCenter' | 'bottomRight';

export interface BrandSettings {
  businessName: string;
  logo: { name: string; type: string; bytes: number } | null;
  terms: string;
  patternNumber: string;
  version: string;
  shop: string;
  print: { placement: 'off' | 'cover' | 'everyPage' };
  watermark: { on: boolean; use: 'logo' | 'name'; position: WatermarkPosition; opacity: number; size: number };
}

export interface ReadAloudSettings {
  voice: string | null;
  rate: number;
  unit: 'row' | 'color';
  colors: 'names' | 'letters';
  listenSensitivity: 'strict' | 'relaxed';
  listenMode: 'open' | 'hold';
  listenNoticeSeen: boolean;
}

export interface SavedGradient {
  name: string;
  type: 'linear' | 'radial' | 'angle' | 'reflected' | 'diamond';
  blend: 'bands' | 'dither' | 'confetti';
  steps: number;
  stops: { location: number; color: { r: number; g: number; b: number } }[];
}

export interface Settings {
  version: 1;
  colorValueFormat: 'hex' | 'rgb';
  printExportSections: PrintSections | null;
  printExportEssentials?: true;
  appearance: {
    follow: 'system' | 'light' | 'dark';
    lightTheme: string;
    darkTheme: string;
    highContrast: boolean;
    customThemes: CustomTheme[];
    uiScale: 1 | 1.25 | 1.5 | 1.75 | 2;
    density: 'auto' | 'on' | 'off';
    largePointer: boolean;
    reduceMotion: boolean;
    showSplash: boolean;
  };
  lastSeenVersion: string | null;
  editor: {
    showZoomSlider: boolean;
    handedness: 'right' | 'left';
    units: 'imperial' | 'metric';
    terms: 'US' | 'UK';
    wheel: 'scroll' | 'zoom';
    fingerInput: 'auto' | 'draw' | 'navigate';
  };
  mode: { value: 'simple' | 'advanced'; touched: boolean };
  pickReturn: boolean;
  showHints: boolean;
  timelapseRecording: boolean;
  toolbarStyle: 'labeled' | 'compact';
  lastCraft: CraftId;
  tiles: Record<string, TileMemory>;
  palette: { recent: string[]; usage: Record<string, { count: number; last: number }> };
  dismissedHints: string[];
  instructionFormat: null | { preset: InstructionPreset } | InstructionFormat;
  ownedTemplates: Record<string, unknown>[];
  updateChannel: 'stable' | 'beta';
  brand: BrandSettings;
  readAloud: ReadAloudSettings;
  selectionMenu: string[];
  pieceMenu: string[];
  textMenu: string[];
  userGradients: SavedGradient[];
  spotlightColor: { r: number; g: number; b: number } | null;
}
