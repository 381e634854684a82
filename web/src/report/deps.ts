// What the report dialog needs of the window: the outbox, the service limits,
// the way out to the support service, the active chart's bytes and the files.
import type { ReportChart, ReportRequest } from './build';
import type { ReportLimits } from './limits';
import type { Outbox } from './outbox';
import type { SendOutcome } from './send';

export type ReportFileKind = 'txt' | 'png' | 'chart';

export interface ReportDeps {
  outbox: Outbox;
  appVersion: string;
  limits(): ReportLimits;
  send(request: ReportRequest): Promise<SendOutcome>;
  /** The active chart as a file, or null without one. */
  chart(): Promise<ReportChart | null>;
  /** Asks where to save one file of the report; null when the user cancels. */
  pickFile(o: { kind: ReportFileKind; title: string; suggestedName: string; filterName: string }): Promise<string | null>;
  writeFile(path: string, bytes: Uint8Array, kind: ReportFileKind): Promise<void>;
  copyText(text: string): Promise<boolean>;
  supportEmail: string;
  privacyAddress: string;
}
