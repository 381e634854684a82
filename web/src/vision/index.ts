export { VisionClient, VisionError, CLOSED, WORKER_STOPPED, type VisionWorker } from './client';
export { createVisionHandler, MAX_MESSAGE, NO_SKEIN_PHOTO, NO_SWATCH_PHOTO, type VisionAnswer, type VisionRequest } from './handler';
export type { SkeinResult, SkeinSnapshot } from './skein';
export type { Box, CountAnswer } from './gauge';
export { gaugeSettings, skeinSettings, type GaugeSettings, type SkeinSettings } from './settings';
export type { RgbaPhoto } from './photo';
export type { RulerAnswer } from './ruler';
