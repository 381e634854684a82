import { afterEach, describe, expect, it, vi } from 'vitest';
import type { EditorModule } from '../../../src/chart-view/editor-module';

describe('the editor loaded ahead of the first chart', () => {
  afterEach(() => {
    vi.doUnmock('../../../src/editor');
    vi.resetModules();
  });

  it('a chart view that joined the load on its way, when it fails, loads it afresh instead of failing', async () => {
    vi.resetModules();
    vi.doMock('../../../src/editor', () => ({ ChartEditor: 'ahead' }));
    const { loadEditorStrings } = await import('../../../src/strings');
    const { loadEditorModule, loadEditorModuleAhead } = await import('../../../src/chart-view/editor-module');
    // The editor's texts, which come with it, are on their way and fail.
    let fail: (error: Error) => void = () => undefined;
    void loadEditorStrings(() => new Promise((_, reject) => (fail = reject))).catch(() => undefined);
    const early = loadEditorModuleAhead().then(
      () => 'in',
      () => 'failed',
    );
    const asked = loadEditorModule(async () => ({ ChartEditor: 'asked' }) as unknown as EditorModule);
    fail(new TypeError('chunk'));
    expect(await early).toBe('failed');
    expect((await asked).ChartEditor).toBe('asked');
  });
});
