import { describe, expect, it, vi } from 'vitest';
import { boot } from '../../../src/app/boot';
import { editorHostInputs } from '../../../src/chart-view/host-inputs';
import { Log } from '../../../src/log';
import { createFakeServices } from '../../../src/services/fake/fakeServices';

type PictureService = {
  readPicture(): Promise<File | null>;
  claimPictures(take: (file: File) => void): () => void;
};

describe('pictures handed to the editor', () => {
  it('keeps one service across renders; the active editor takes pictures pasted from the menu until it lets go', async () => {
    const { core } = await boot(createFakeServices(), new Log(), { fetchAsset: async () => new Response('') });
    core.remoteConfig.dispose();
    const inputs = () => editorHostInputs({ id: 't1', readOnly: null } as never, { pattern: { craft: 'crochet' } } as never, { core, settings: core.settings.get() } as never);
    const service = inputs().systemPicture as PictureService;
    expect(inputs().systemPicture).toBe(service);

    const png = new Blob([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], { type: 'image/png' });
    const clipboard = { read: async () => [{ types: ['image/png'], getType: async () => png }] as unknown as ClipboardItems };
    const take = vi.fn();
    const release = service.claimPictures(take);
    await core.pictures.pasteFromMenu(clipboard);
    expect(take).toHaveBeenCalledTimes(1);
    expect((take.mock.calls[0]![0] as File).type).toBe('image/png');
    release();
    await core.pictures.pasteFromMenu(clipboard);
    expect(take).toHaveBeenCalledTimes(1);
  });
});
