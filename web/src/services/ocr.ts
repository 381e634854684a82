// Text recognition of chart crops; every failure is a missing result.
import { pictureHeaders, type PictureData } from './modelErrors';
import { asBytes, type Transport } from './transport';

export interface OcrResult {
  text: string;
  confidence: number;
}

export interface OcrService {
  readTextCrop(crop: PictureData): Promise<OcrResult | null>;
  release(): void;
}

export function createOcrService(t: Transport): OcrService {
  let lastJob = 0;
  return {
    async readTextCrop(crop) {
      const job = ++lastJob;
      try {
        const answer = await t.invokeRaw<OcrResult>('ocr_read_text_crop', asBytes(crop.data), pictureHeaders(job, crop));
        return answer ?? null;
      } catch {
        return null;
      }
    },
    release() {
      t.invoke('ocr_release').catch(() => undefined);
    },
  };
}
