export { createRemoteConfig, CACHE_FILE, REFRESH_INTERVAL_MS } from './store';
export type { RemoteConfig, RemoteConfigOptions, RemoteConfigSnapshot } from './store';
export { startRemoteConfig, loadPublicKeys } from './setup';
export type { RemoteConfigSetup } from './setup';
export { builtInPayload, checkPayload, MESSAGE_AUDIENCES } from './schema';
export type { RemoteConfigPayload, ConfigMessage, FlagsBlock, StoreBlock } from './schema';
export type { RejectReason } from './verify';
export { verifyConfigDocument, choosePayload } from './document';
export { switchOn } from './readers';
export type { ConfigSource } from './document';
export { builtInKeyEntries, decodePublicKeys, NO_KEYS } from './keys';
/** The key-id digests, loaded with the signature checker. */
export const loadKeyIds = () => import('./key-ids');
export type { PublicKeyMap } from './keys';
export { compareVersions, isSemVer } from './semver';
export { createMakerApiClient } from './maker-api';
export type { MakerApiClient } from './maker-api';
export type { ConfigApi, ConfigLog, ConfigStorage } from './ports';
export * as configReaders from './readers';
