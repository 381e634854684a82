/**
 * Time-lapse videos: the journal a chart keeps of how it came to be, its
 * recorder, the planner and scenes that turn it into frames, the encoder and
 * the MP4 writer.
 */
export * from './journal';
export { TimelapseRecorder, type RecorderOptions } from './recorder';
export { muxMp4, type Mp4Input, type Mp4Sample } from './mp4';
export { plan, schedule, regionOrder, type PackedCellsStep, type PackedChanges, type Plan, type PlanChart, type PlanStep, type PlanUnit, type Speed, type UnitKind } from './planner';
export { ChartScene, FRAME_SIZES, VIDEO_BACKGROUND, cardFrames, chartSceneTimes, drawSceneText, frameSize, logoVariantFor, type LogoVariant, type RgbaImage, type SceneChart, type SceneFont, type SceneFonts, type SceneTimes, type VideoLook, type VideoOptions, type VideoShape } from './chart-scene';
export {
  ENCODER_CHOICES,
  EncodeCancelled,
  EncoderUnavailable,
  NO_DECODER_CONFIG,
  NO_ENCODER,
  TIMESCALE,
  encodeVideo,
  platformCodecs,
  probeEncoder,
  type EncodeJob,
  type EncoderChoice,
  type VideoCodecs,
} from './encoder';
export {
  makeChartVideo,
  startVideoJob,
  videoJobHandler,
  type StartGarmentVideo,
  type StartVideo,
  type VideoStart,
  type VideoAnswer,
  type VideoJob,
  type VideoJobDeps,
  type VideoRequest,
  type VideoWorkerLike,
} from './video-job';
export { TIMELAPSE_DIALOG, TimelapseDialog, type GarmentVideoSource, type TimelapseDialogDeps, type TimelapseRecorderView, type TimelapseTuning } from './TimelapseDialog';
export { GARMENT_TIMELAPSE_COMMAND, timelapseCommands, type TimelapseCommandDeps } from './timelapse-command';
export { productLogos } from './product-logos';
export { fillWindows, fitCamera, garmentTimes, rowsDone, shelfLayout, type Box, type FillWindow, type GarmentTimes } from './garment-plan';
export { GarmentVideoScene, garmentVideoCharts, type GarmentPieceChart, type GarmentVideoCharts } from './garment-scene';
