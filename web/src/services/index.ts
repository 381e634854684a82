// The services record and what its users need to name.
export { createServices, services } from './createServices';
export { createFakeServices } from './fake/fakeServices';
export type { FakeControl, FakeOptions, FakeServices } from './fake/fakeServices';
export type { Services } from './types';
export type { ApiMethod, ApiRequest, ApiResponse, ApiService } from './api';
export {
  AiToolError,
  ApiOfflineError,
  ExportExtensionError,
  FileServiceError,
  FontsOfflineError,
  SubjectFinderError,
} from './errors';
export { toFileServiceError } from './fileErrors';
export type { StorageRoot, StorageService } from './storage';
export type { FilesService } from './files';
export type { InstancesService, Liveness } from './instances';
export type { OpenRequest, Platform } from './shellServices';
export {
  appListen,
  createCombinedSpeech,
  createListenService,
  createMicRegistry,
  createSpeechService,
  isListenReason,
  LISTEN_REASONS,
  pageSpeech,
} from './voice';
export type { AppListen, CombinedSpeech, ListenCommand, ListenEvent, ListenReason, ListenService, MicRegistry, Voice } from './voice';
export type { AiService, SelectPoint, SelectPrompt } from './ai';
export type { Job, PictureData } from './modelErrors';
export type { MaskAnswer } from './frames';
