// What the interface's stores need of the storage service: their own files in
// two roots, "config" (configuration folder) and "local" (local-data folder).
import type { StorageService } from '../services/storage';

export type StorageRoot = 'config' | 'local';

export type TextStorage = Pick<StorageService, 'readText' | 'writeText' | 'list' | 'remove'>;
