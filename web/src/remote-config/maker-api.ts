// The maker's web API client: every request goes through the services
// record's `api` relay, with up to three attempts when the service cannot be
// reached or answers with a server error.

import type { ApiRequest, ApiResponse } from '../services/api';
import type { ConfigApi } from './ports';

export const RETRY_DELAYS_MS = [800, 1_600] as const;

export type Sleep = (ms: number) => Promise<void>;

const realSleep: Sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export interface MakerApiClient {
  request(request: ApiRequest): Promise<ApiResponse>;
}

export function createMakerApiClient(api: ConfigApi, options: { sleep?: Sleep } = {}): MakerApiClient {
  const sleep = options.sleep ?? realSleep;
  return {
    async request(request) {
      const full = {
        method: request.method,
        path: request.path,
        body: request.body ?? null,
        bearer: request.bearer ?? null,
        ifNoneMatch: request.ifNoneMatch ?? null,
      };
      for (let attempt = 0; ; attempt++) {
        const last = attempt === RETRY_DELAYS_MS.length;
        try {
          const answer = await api.request(full);
          if (answer.status < 500 || last) return answer;
        } catch (error) {
          if (last) throw error;
        }
        await sleep(RETRY_DELAYS_MS[attempt]);
      }
    },
  };
}
