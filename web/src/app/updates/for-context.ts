// One update controller per window, wired to the window's services, log,
// settings and documents.
import { leavingHandlers } from '../../documents';
import type { Core, CoreServices } from '../../core-record/core';
import type { UpdaterService } from '../../services/updater';
import { UpdateController } from './controller';
import { restartHooks } from './restart';

/** What the update features use of the services record; a browser preview has neither. */
export type UpdateServices = CoreServices & { updater?: UpdaterService; relaunch?: () => Promise<void> };

const controllers = new WeakMap<object, UpdateController>();

/** The quit preparation: the charts first, then the settings and the log are written out. */
function quitPreparation(core: Core<UpdateServices>) {
  return leavingHandlers(core.documents, async () => {
    await core.log.flush().catch(() => undefined);
    await core.settings.flush();
    return true;
  });
}

export function updateControllerFor(core: Core<UpdateServices>): UpdateController {
  const known = controllers.get(core);
  if (known) return known;
  const { services } = core;
  const hooks = restartHooks(
    {
      documents: core.documents,
      storage: services.storage,
      log: core.log,
      ...(services.relaunch ? { relaunch: () => services.relaunch!() } : {}),
    },
    () => quitPreparation(core).prepare(),
  );
  const controller = new UpdateController({
    updater: services.updater ?? null,
    failureStorage: services.storage,
    log: core.log,
    channel: () => core.settings.get().updateChannel,
    ...hooks,
  });
  controllers.set(core, controller);
  return controller;
}
