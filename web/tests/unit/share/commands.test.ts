import { describe, expect, it } from 'vitest';
import { shareConfigOf } from '../../../src/share/config';
import { shareCommands } from '../../../src/share-ui/commands';

describe('the sharing commands', () => {
  it.each([
    [{ enabled: true }, [true, true]],
    [{ enabled: true, testerLinks: false }, [false, true]],
    [{ enabled: true, phoneFollow: false }, [true, false]],
    [{ enabled: false }, [false, false]],
    [null, [false, false]],
  ])('with the share block %j show %j', (block, shown) => {
    const commands = shareCommands({ config: () => shareConfigOf(block), hasChart: () => true, openDialog: () => undefined });
    expect(commands.map((c) => c.isVisible!())).toEqual(shown);
  });

  it('are disabled without a chart, saying why, and open their dialogs', () => {
    let chart = false;
    const opened: string[] = [];
    const commands = shareCommands({ config: () => shareConfigOf({ enabled: true }), hasChart: () => chart, openDialog: (d) => void opened.push(d.kind) });
    expect(commands.map((c) => [c.isEnabled!(), c.disabledReasonKey!()])).toEqual([
      [false, 'shell.disabled.noChart'],
      [false, 'shell.disabled.noChart'],
    ]);
    chart = true;
    commands.forEach((c) => c.run());
    expect(opened).toEqual(['sendToTesters', 'followPhone']);
  });
});
