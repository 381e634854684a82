import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { portableCases } from './verification-vectors';

describe('the verification cases of the real-window check', () => {
  it('are a true copy of the cases the node tests run', () => {
    const script = readFileSync(new URL('../../e2e/remote-config-in-window.js', import.meta.url), 'utf8');
    const line = script.split('\n').find((l) => l.startsWith('const SIGNED_CONFIG_CASES = '));
    expect(line).toBeDefined();
    const copy = JSON.parse(line!.slice('const SIGNED_CONFIG_CASES = '.length).replace(/;$/, ''));
    expect(copy).toEqual(JSON.parse(JSON.stringify(portableCases())));
  });
});
