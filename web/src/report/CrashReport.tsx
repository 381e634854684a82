// The report dialog over the crash screen. The crash screen replaces the
// overlay layer, so the crash report draws its own; a failure inside it only
// closes it.
import { Component, type ReactNode } from 'react';
import type { CrashRecord } from './crash-record';
import type { ReportDeps } from './deps';
import { ReportDialog } from './ReportDialog';

class ClosesOnFailure extends Component<{ onFail: () => void; children: ReactNode }, { failed: boolean }> {
  state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  componentDidCatch() {
    this.props.onFail();
  }
  render() {
    return this.state.failed ? null : this.props.children;
  }
}

export function CrashReport({ record, deps, close }: { record: CrashRecord; deps: ReportDeps; close: () => void }) {
  return (
    <div className="ql-overlays">
      <ClosesOnFailure onFail={close}>
        <ReportDialog dialog={{ kind: 'report', crash: record }} close={close} deps={deps} />
      </ClosesOnFailure>
    </div>
  );
}
