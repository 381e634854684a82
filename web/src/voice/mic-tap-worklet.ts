// The audio worklet that taps the microphone for the in-page recognizer.
import { MicTap, TAP_NAME } from './mic-tap';

declare const sampleRate: number;
declare class AudioWorkletProcessor {
  readonly port: MessagePort;
}
declare function registerProcessor(name: string, processor: unknown): void;

class MicTapProcessor extends AudioWorkletProcessor {
  private readonly tap = new MicTap(sampleRate, (chunk) => this.port.postMessage(chunk, [chunk.buffer]));

  process(inputs: Float32Array[][]): boolean {
    const channel = inputs[0]?.[0];
    if (channel) this.tap.push(channel);
    return true;
  }
}

registerProcessor(TAP_NAME, MicTapProcessor);
