import { afterEach, describe, expect, it, vi } from 'vitest';
import type { EditorModule } from '../../../src/chart-view/editor-module';

describe('the editor loaded ahead of the first chart', () => {
  afterEach(() => {
    vi.doUnmock('../../../src/editor');
    vi.doUnmock('../../../src/strings/en-editor');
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

  it("a part that asks for the editor's texts while the load ahead fetches them, when that fails, loads them afresh", async () => {
    vi.resetModules();
    vi.doMock('../../../src/editor', () => ({ ChartEditor: 'ahead' }));
    vi.doMock('../../../src/strings/en-editor', () => {
      throw new TypeError('chunk');
    });
    const { loadEditorStrings } = await import('../../../src/strings');
    const { loadEditorModuleAhead } = await import('../../../src/chart-view/editor-module');
    const early = loadEditorModuleAhead().then(
      () => 'in',
      () => 'failed',
    );
    // The pattern maker, say, opened from the start screen meanwhile.
    const asked = loadEditorStrings(async () => ({ 'some.key': 'Some text' }));
    expect(await early).toBe('failed');
    expect(await asked).toEqual({ 'some.key': 'Some text' });
  });
});
