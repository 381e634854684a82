// The boot step of the open charts: the recent list is read, then the
// document manager is made with the serialiser, loaded when first used.
import type { ProgressStore } from '../progress';
import type { FilesService } from '../services/files';
import type { Os } from '../services/shellServices';
import type { Lookup } from '../strings';
import { DocumentManager } from './closing';
import { LazySerializer } from './lazy-serializer';
import type { DocumentsLog } from './manager-base';
import { RecentsStore, type RecentsStorage } from './recents';

export interface DocumentsServices {
  files: FilesService;
  storage: RecentsStorage;
  platform: { os: Os };
  shell: { setWindowTitle?(title: string): Promise<void> };
}

export async function startDocuments(
  services: DocumentsServices,
  t: Lookup,
  log: DocumentsLog,
  progress: ProgressStore | null = null,
): Promise<{ documents: DocumentManager; recents: RecentsStore }> {
  const recents = new RecentsStore(services.storage, {
    onSetAside: (name) => log.warn('recents.setAside', { name }),
  });
  await recents.load();
  const documents = new DocumentManager({
    files: services.files,
    os: services.platform.os,
    setWindowTitle: (title) => services.shell.setWindowTitle?.(title),
    t,
    log,
    recents,
    progress,
    serializer: new LazySerializer(() => import('../format/serialize-client').then((m) => new m.SerializerClient())),
  });
  return { documents, recents };
}
