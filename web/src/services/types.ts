// The services record: the interface's single view of the native side.
import type { ApiService } from './api';
import type { SetAppMenu } from './appMenu';
import type { AiService } from './ai';
import type { FaceService } from './face';
import type { FilesService } from './files';
import type { FontsService, SystemFontsService } from './fonts';
import type { InstancesService } from './instances';
import type { OcrService } from './ocr';
import type {
  OpenRequestsService,
  Platform,
  ShellService,
  WindowService,
} from './shellServices';
import type { StorageService } from './storage';
import type { SubjectService } from './subject';
import type { UpdaterService } from './updater';
import type { ListenService, SpeechService } from './voice';

export interface Services {
  platform: Platform;
  /** Present only when the system is "macos". */
  setAppMenu?: SetAppMenu;
  appVersion(): Promise<string>;
  homeDir(): Promise<string | null>;
  fonts: FontsService;
  systemFonts: SystemFontsService;
  speech: SpeechService;
  listen: ListenService;
  files: FilesService;
  storage: StorageService;
  /** Which running instances are alive (the native instance locks). */
  instances: InstancesService;
  subject: SubjectService;
  ai: AiService;
  face: FaceService;
  ocr: OcrService;
  shell: ShellService;
  window: WindowService;
  openRequests: OpenRequestsService;
  relaunch(): Promise<void>;
  updater: UpdaterService;
  api: ApiService;
}
