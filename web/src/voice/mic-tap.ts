// Batches microphone samples into chunks of about 100 ms, scaled to the
// 16-bit range the recognizer expects. Runs on the audio thread.

export const TAP_NAME = 'quillora-mic-tap';
export const SAMPLE_SCALE = 32768;

export const chunkLength = (sampleRate: number): number => Math.max(128, Math.round(sampleRate * 0.1));

export class MicTap {
  private chunk: Float32Array;
  private filled = 0;

  constructor(
    sampleRate: number,
    private readonly send: (chunk: Float32Array) => void,
  ) {
    this.chunk = new Float32Array(chunkLength(sampleRate));
  }

  push(samples: Float32Array): void {
    for (let i = 0; i < samples.length; i++) {
      this.chunk[this.filled++] = samples[i]! * SAMPLE_SCALE;
      if (this.filled === this.chunk.length) {
        const full = this.chunk;
        this.chunk = new Float32Array(full.length);
        this.filled = 0;
        this.send(full);
      }
    }
  }
}
