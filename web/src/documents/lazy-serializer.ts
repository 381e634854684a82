// The serialiser as the open charts see it from start: the client, its worker
// code and the chart archive's compressor load with the first chart read or
// written, so the start screen is painted without them.
import type { ChartReadResult } from '../format/chart-archive';
import type { SerializeRequest, SerializeResult, SerializerClient } from '../format/serialize-client';
import type { Serializer } from './manager-base';

export class LazySerializer implements Serializer {
  private client: SerializerClient | null = null;
  private loading: Promise<SerializerClient> | null = null;
  private disposed = false;

  constructor(private readonly make: () => Promise<SerializerClient>) {}

  serialize(request: SerializeRequest): Promise<SerializeResult> {
    // Once loaded, jobs go straight to the client, in the order they were asked for.
    if (this.client) return this.client.serialize(request);
    return this.load().then((c) => c.serialize(request));
  }

  deserialize(bytes: Uint8Array): Promise<ChartReadResult> {
    if (this.client) return this.client.deserialize(bytes);
    return this.load().then((c) => c.deserialize(bytes));
  }

  /** Ends the client, or the one still loading as soon as it comes; later jobs fail as cancelled. */
  dispose(): void {
    this.disposed = true;
    this.client?.dispose();
  }

  private load(): Promise<SerializerClient> {
    this.loading ??= this.make().then(
      (client) => {
        if (this.disposed) client.dispose();
        this.client = client;
        return client;
      },
      (error: unknown) => {
        // A failed load is tried again by the next job rather than kept as the answer.
        this.loading = null;
        throw error;
      },
    );
    return this.loading;
  }
}
