// The check of a store file's bytes against its descriptor before they may
// enter the cache or be used: exact length and SHA-256, then by role, a
// graphic pack that reads and names its listing, a chart read whole in the
// format version it claims, or a PDF without active content.
import type { ChartReadResult } from '../format';
import { StoreDownloadError } from './errors';
import { sha256HexLater } from './digest-later';
import { MAX_DOWNLOAD_BYTES, type DownloadDescriptor } from './descriptor';
import { parseGraphicPack, type GraphicPack } from './graphic-pack';

export interface ContentReaders {
  readChart(bytes: Uint8Array): ChartReadResult | Promise<ChartReadResult>;
  validatePdf(bytes: Uint8Array): Promise<void>;
}

const integrity = () => new StoreDownloadError('integrity');
const content = (cause?: unknown) => new StoreDownloadError('content', cause === undefined ? undefined : { cause });

/** The pack of pack bytes whose id is the listing's; null otherwise. */
export function packOf(bytes: Uint8Array, listingId: string): GraphicPack | null {
  const read = parseGraphicPack(bytes);
  return read.ok && read.pack.packId === listingId ? read.pack : null;
}

function chartWhole(read: ChartReadResult): boolean {
  if (read.readOnly || read.hasDroppedEntries || read.skippedSections.length > 0) return false;
  return (read.garment?.pieces ?? []).every((piece) => piece.status === 'ok' && !piece.readOnly);
}

export async function checkContent(bytes: Uint8Array, d: DownloadDescriptor, readers: ContentReaders): Promise<void> {
  if (bytes.byteLength === 0 || bytes.byteLength > MAX_DOWNLOAD_BYTES || bytes.byteLength !== d.byteCount) throw integrity();
  if ((await sha256HexLater(bytes)) !== d.sha256) throw integrity();
  switch (d.role) {
    case 'graphic_pack':
      if (d.fileSchema !== 1 || packOf(bytes, d.listingId) === null) throw content();
      return;
    case 'native_pattern': {
      let read: ChartReadResult;
      try {
        read = await readers.readChart(bytes);
      } catch (error) {
        throw content(error);
      }
      if (!chartWhole(read)) throw content();
      const versions = [read.fileFormatVersion, ...(read.garment?.pieces ?? []).map((p) => (p.status === 'ok' ? p.fileFormatVersion : -1))];
      if (versions.some((v) => v !== d.fileSchema)) throw integrity();
      return;
    }
    case 'pdf':
      if (d.fileSchema !== 1) throw integrity();
      try {
        await readers.validatePdf(bytes);
      } catch (error) {
        throw content(error);
      }
      return;
  }
}
