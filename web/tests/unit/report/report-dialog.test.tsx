// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import type { Core } from '../../../src/core-record/core';
import { Log } from '../../../src/log';
import { BUILT_IN_LIMITS, Outbox, ReportDialog, reportCommands, type ReportDeps, type ReportRequest, type SendOutcome } from '../../../src/report';
import { createMemoryStorage } from '../../../src/services/fake/memoryStorage';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';
import { buttonNamed, clickOn, typeInto } from '../helpers/dom-input';

let mounted: Mounted[] = [];
afterEach(() => {
  mounted.forEach((m) => m.unmount());
  mounted = [];
});

const flush = () => act(async () => { for (let i = 0; i < 5; i++) await Promise.resolve(); });

const button = buttonNamed;
const click = clickOn;

async function setUp(options: { usable?: boolean; answers?: SendOutcome[] } = {}) {
  const { core } = await shellCore();
  const log = new Log();
  log.info('app.start');
  Object.assign(core, { log, scrub: { homeDir: '/home/ada' } });
  const sent: ReportRequest[] = [];
  const answers = [...(options.answers ?? [])];
  const copied: string[] = [];
  const outbox = new Outbox({
    storage: createMemoryStorage(), send: async () => ({ kind: 'offline', status: null }), limits: () => ({ ...BUILT_IN_LIMITS, usable: false, retentionDays: 90 }),
    randomId: () => 'abcdef12-0000-4000-8000-000000000001', now: () => 0, log, notify: () => undefined,
  });
  const deps: ReportDeps = {
    outbox, appVersion: '1.0.2',
    limits: () => ({ usable: options.usable ?? true, maxMessageChars: 5000, maxLogBytes: 65536, maxChartBytes: 4_000_000, maxScreenshotBytes: 1_000_000, retentionDays: 30 }),
    send: async (r) => {
      sent.push(r);
      return answers.shift() ?? { kind: 'sent', ticket: null, status: 200 };
    },
    chart: async () => null,
    pickFile: async () => null,
    writeFile: async () => undefined,
    copyText: async (text) => (copied.push(text), true),
    supportEmail: 'support@example.org',
    privacyAddress: 'https://example.org/privacy',
  };
  let closed = false;
  const m = mount(core, <ReportDialog dialog={{ kind: 'report', type: 'bug' }} close={() => (closed = true)} deps={deps} />);
  mounted.push(m);
  await flush();
  const field = (label: string) => {
    const l = [...document.querySelectorAll('label')].find((x) => x.textContent === label)!;
    return document.getElementById(l.htmlFor) as HTMLInputElement;
  };
  return { core: core as Core, deps, sent, copied, outbox, field, closed: () => closed };
}

describe('report dialog', () => {
  it('blocks sending without a description or with a wrong address, focusing the field at fault', async () => {
    const { sent, field } = await setUp();
    click(button('Send to Quillora')!);
    expect(sent).toEqual([]);
    expect(document.activeElement).toBe(field('What happened?'));
    expect(document.body.textContent).toContain('Tell us what happened first.');
    typeInto(field('What happened?'), 'The fill leaked.');
    typeInto(field('Your email (optional)'), 'ada@example');
    click(button('Send to Quillora')!);
    expect(sent).toEqual([]);
    expect(document.activeElement).toBe(field('Your email (optional)'));
    expect(field('Your email (optional)').getAttribute('aria-invalid')).toBe('true');
  });

  it('marks the e-mail field when the service refuses the address, keeping what was typed; then thanks with the reference', async () => {
    const { sent, field } = await setUp({ answers: [{ kind: 'badEmail', status: 400 }, { kind: 'sent', ticket: 'QL-7', status: 201 }] });
    typeInto(field('What happened?'), 'The fill leaked.');
    typeInto(field('Your email (optional)'), 'ada@example.org');
    await act(async () => button('Send to Quillora')!.click());
    await flush();
    expect(field('Your email (optional)').getAttribute('aria-invalid')).toBe('true');
    expect(field('What happened?').value).toBe('The fill leaked.');
    expect(sent[0]).toMatchObject({ description: 'The fill leaked.', email: 'ada@example.org', os: 'linux', type: 'bug' });
    await act(async () => button('Try again')!.click());
    await flush();
    expect(document.body.textContent).toContain('Your reference is QL-7.');
  });

  it('offers to send when online after finding no network, and queues the report with a toast to cancel it', async () => {
    const { field, outbox, core, closed } = await setUp({ answers: [{ kind: 'offline', status: null }] });
    typeInto(field('What happened?'), 'Offline trouble');
    await act(async () => button('Send to Quillora')!.click());
    await flush();
    expect(document.body.textContent).toContain('You seem to be offline.');
    await act(async () => button('Send when I’m online')!.click());
    await flush();
    expect(outbox.list()).toHaveLength(1);
    expect(closed()).toBe(true);
    const toast = core.overlays.get().toasts.at(-1)!;
    expect(toast.message).toBe('Your report will send when you’re back online.');
    await act(async () => toast.action!.run());
    await flush();
    expect(outbox.list()).toHaveLength(0);
  });

  it('without the service says where to e-mail, and copying gives the plain text with the log made private', async () => {
    const { core, copied, field } = await setUp({ usable: false });
    expect(button('Send to Quillora')).toBeUndefined();
    expect(document.body.textContent).toContain('Save it to a file or copy it, then email it to support@example.org.');
    expect(button('Save report to a file')?.className).toContain('primary');
    core.log.info('open.failed', { path: '/home/ada/Secret plans.quillora' });
    typeInto(field('What happened?'), 'Copied by hand');
    await act(async () => button('Copy for email')!.click());
    await flush();
    expect(copied[0]).toMatch(/^Quillora problem report\nCreated: /);
    expect(copied[0]).toContain('What happened:\nCopied by hand\n');
    expect(copied[0]).not.toContain('Secret plans');
    expect(document.body.textContent).toContain('Copied. Paste it into an email to support@example.org.');
  });
});

describe('report commands', () => {
  it('count the waiting reports in the problem command’s label', async () => {
    const { core, outbox } = await setUp();
    act(() => { core.registry.register(reportCommands(core.overlays, outbox)); });
    outbox.subscribe(() => core.registry.notifyStateChanged());
    const label = () => core.t(core.registry.get('help.reportProblem')!.dynamicLabel?.()?.key ?? 'cmd.reportProblem', core.registry.get('help.reportProblem')!.dynamicLabel?.()?.vars);
    expect(label()).toBe('&Report a problem…');
    await act(async () => void (await outbox.enqueue({ description: 'x', kind: 'problem' } as ReportRequest)));
    expect(label()).toBe('&Report a problem (1 waiting)…');
    await act(async () => { await core.registry.execute('help.reportProblem'); });
    expect(core.overlays.get().dialogs.at(-1)).toMatchObject({ kind: 'report', type: 'bug' });
  });
});
