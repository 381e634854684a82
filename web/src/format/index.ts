// The chart file format: checked archive reading, pattern.json, the chart
// archive and the serialiser that turns charts into bytes and back.
export { FormatError, archiveLimits, type FormatErrorCode } from './format-error';
export { ZipError, type ZipFailure } from './zip-error';
export { crc32 } from './crc32';
export { inflateDryRun } from './inflate-dry-run';
export {
  readArchiveEntry,
  readZipDirectory,
  skippedSectionOf,
  type DirectoryEntry,
  type SkippedSection,
  type ZipDirectory,
} from './zip-reader';
export { appendRawZipEntries, copyRawEntries, type RawEntry } from './zip-raw-entries';
export { readAllArchiveEntries, type ArchiveEntries } from './archive-entries';
export { RleError, decodeRleRow, encodeRleRow } from './rle-rows';
export { scanUnknownFields } from './json-fields';
export {
  CURRENT_FORMAT_VERSION,
  parsePatternJson,
  patternToJson,
  type Migration,
  type ParseOptions,
  type ParsedPattern,
} from './document-codec';
export { isSafeEntryName } from './entry-names';
export {
  chartFromEntries,
  entryDateTime,
  readChartArchive,
  writeChartArchive,
  type ChartArchiveParts,
  type ChartReadResult,
} from './chart-archive';
export { renderChartThumbnail } from './chart-thumbnail';
export {
  SerializeError,
  SerializerClient,
  type SerializeRequest,
  type SerializeResult,
  type SerializerClientOptions,
  type SerializerWorker,
} from './serialize-client';
export * from './garment-types';
export { GarmentManifestError, readGarmentManifest, isPieceKey } from './garment-manifest';
export { writeGarmentArchive } from './garment-writer';
export { isGarmentFile, readChartFile } from './garment-reader';
export { encodePng, encodePngRgb, platformZlib, zlibStored, type PngOptions, type ZlibCompress } from './png-encode';
