// The update check, download with progress and install, through the update
// component's own commands.
import type { Transport } from './transport';

export interface UpdateOffer {
  version: string;
  notes: string;
  date: string | null;
  install(
    onProgress: (fraction: number | null) => void,
    options?: { beforeInstall?: () => Promise<boolean> | boolean },
  ): Promise<boolean>;
}

export interface UpdaterService {
  check(options?: { channel?: string | null }): Promise<UpdateOffer | null>;
}

export const UPDATE_CHANNEL_HEADER = 'x-ql-update-channel';

export interface DownloadEvent {
  event: 'Started' | 'Progress' | 'Finished';
  data?: { contentLength?: number | null; chunkLength?: number };
}

/** Turns download events into progress fractions, or null while the size is unknown. */
export function progressReporter(onProgress: (fraction: number | null) => void) {
  let total = 0;
  let received = 0;
  return (e: DownloadEvent) => {
    if (e.event === 'Started') {
      total = typeof e.data?.contentLength === 'number' ? e.data.contentLength : 0;
      onProgress(total > 0 ? 0 : null);
    } else if (e.event === 'Progress') {
      received += e.data?.chunkLength ?? 0;
      onProgress(total > 0 ? Math.min(1, received / total) : null);
    } else if (e.event === 'Finished') {
      onProgress(1);
    }
  };
}

export function createUpdaterService(t: Transport, relaunch: () => Promise<void>): UpdaterService {
  return {
    async check(options = {}) {
      const channel = options.channel;
      const found = await t.invoke<Record<string, unknown> | null>(
        'plugin:updater|check',
        channel ? { headers: [[UPDATE_CHANNEL_HEADER, channel]] } : {},
      );
      if (!found) return null;
      const rid = found.rid as number;
      return {
        version: String(found.version),
        notes: typeof found.body === 'string' ? found.body : '',
        date: typeof found.date === 'string' ? found.date : null,
        async install(onProgress, { beforeInstall } = {}) {
          const channel = t.channel<DownloadEvent>(progressReporter(onProgress));
          let bytesRid: number;
          try {
            bytesRid = await t.invoke<number>('plugin:updater|download', { rid, onEvent: channel.arg });
          } finally {
            channel.close();
          }
          if (beforeInstall && (await beforeInstall()) === false) return false;
          await t.invoke('plugin:updater|install', { updateRid: rid, bytesRid });
          await relaunch();
          return true;
        },
      };
    },
  };
}
