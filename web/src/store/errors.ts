// A store download failure: its message is "store_download:" and the reason
// word, which the store pages map to their messages.
export class StoreDownloadError extends Error {
  readonly reason: string;
  constructor(reason: string, options?: ErrorOptions) {
    super(`store_download:${reason}`, options);
    this.name = 'StoreDownloadError';
    this.reason = reason;
  }
}
