// Puts the report dialog and the outbox together for one window: the outbox
// is started once, its changes refresh the problem command's label, and the
// dialog reaches the service, the files and the active chart through here.
import type { Core } from '../core-record/core';
import { PRIVACY_ADDRESS } from '../commands/shell-commands';
import { chartFileName } from '../documents';
import { WEB_HOST } from '../help';
import type { FilesService } from '../services/files';
import type { ReportChart } from './build';
import { reportCommands } from './commands';
import type { ReportDeps, ReportFileKind } from './deps';
import { reportLimits } from './limits';
import { Outbox, windowOutboxEvents, type OutboxEvents } from './outbox';
import { sendReport } from './send';

/** The support address is a setting of the build: the mailbox on the maker's host. */
export const SUPPORT_EMAIL = `support@${WEB_HOST}`;

interface ReportServices {
  files: FilesService;
  shell: { copyText?(text: string): Promise<boolean> };
  api: { request: Core['services']['api']['request']; available?: boolean };
}

function apiAvailable(core: Core): boolean {
  return (core.services.api as ReportServices['api']).available === true;
}

async function activeChart(core: Core): Promise<ReportChart | null> {
  const { documents } = core;
  const snapshot = documents.getSnapshot();
  const id = snapshot.activeId;
  const tab = snapshot.tabs.find((x) => x.id === id);
  if (!id || tab?.kind !== 'chart') return null;
  const found = await documents.chartBytesForReport(id).catch(() => null);
  return found && { fileName: chartFileName(found.name), bytes: found.bytes, bytesWithoutPictures: found.bytesWithoutPictures, hasPictures: found.hasPictures };
}

export interface Reports {
  deps: ReportDeps;
  /** Stops the outbox's flushes and removes the commands. */
  stop(): void;
}

export function startReports(core: Core, appVersion: string, events: OutboxEvents = windowOutboxEvents(window)): Reports {
  const services = core.services as unknown as ReportServices;
  const limits = () => reportLimits(core.remoteConfig.config(), apiAvailable(core));
  const send = (request: Parameters<typeof sendReport>[1]) => sendReport(core.services.api, request);
  const outbox = new Outbox({
    storage: core.services.storage,
    send,
    limits,
    randomId: () => crypto.randomUUID(),
    now: () => Date.now(),
    log: core.log,
    notify: (key, vars) => void core.overlays.showToast({ message: core.t(key, vars) }),
  });
  const endLabel = outbox.subscribe(() => core.registry.notifyStateChanged());
  const endCommands = core.registry.register(reportCommands(core.overlays, outbox));
  const endOutbox = outbox.start(events);
  const files = services.files;
  const deps: ReportDeps = {
    outbox,
    appVersion,
    limits,
    send,
    chart: () => activeChart(core),
    pickFile: ({ kind, title, suggestedName, filterName }) =>
      kind === 'chart'
        ? files.pickSaveLocation({ title, suggestedName, filters: [{ name: filterName, extensions: ['quillora'] }] })
        : files.pickExportLocation({ kind, title, suggestedName, filterName }),
    writeFile: (path, bytes, kind: ReportFileKind) => (kind === 'chart' ? files.write(path, bytes) : files.writeExport(path, bytes)),
    copyText: (text) => services.shell.copyText?.(text) ?? Promise.resolve(false),
    supportEmail: SUPPORT_EMAIL,
    privacyAddress: PRIVACY_ADDRESS,
  };
  return {
    deps,
    stop() {
      endOutbox();
      endCommands();
      endLabel();
    },
  };
}
