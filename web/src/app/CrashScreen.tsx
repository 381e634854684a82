import { Component, type ErrorInfo, type ReactNode } from 'react';
import type { Lookup } from '../strings';
import type { MarkVariant } from '../brand/mark';
import { Mark } from '../brand/Mark';
import type { CrashRecord } from '../report';

export interface CrashBoundaryProps {
  t: Lookup;
  appVersion: string;
  markVariant: MarkVariant;
  /** Local time text of the active chart's last good recovery copy, or null. */
  lastGoodRecovery: () => string | null;
  onCrash: (name: string) => void;
  /** Opens the report dialog with the crash record, when a report dialog exists. */
  onLookOver?: (record: CrashRecord) => void;
  children: ReactNode;
}

interface CrashState {
  failed: boolean;
  record: CrashRecord | null;
}

/** Catches a render failure below the root and shows the crash screen. */
export class CrashBoundary extends Component<CrashBoundaryProps, CrashState> {
  state: CrashState = { failed: false, record: null };

  static getDerivedStateFromError(): Partial<CrashState> {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    const e = error instanceof Error ? error : new Error(String(error));
    this.props.onCrash(e.name || 'unknown');
    this.setState({
      record: {
        error: { name: e.name || 'unknown', message: e.message, stack: e.stack ?? null },
        componentStack: info.componentStack ?? null,
        at: Date.now(),
        appVersion: this.props.appVersion || '?',
      },
    });
  }

  render() {
    const { failed, record } = this.state;
    if (!failed) return this.props.children;
    const { t } = this.props;
    const time = this.props.lastGoodRecovery();
    return (
      <div className="ql-crash" role="alert">
        <Mark variant={this.props.markVariant} size={64} />
        <h1 className="ql-crash__title">{t('crash.title')}</h1>
        <p>{time ? t('recovery.lastGood', { time }) : t('recovery.noGoodCopy')}</p>
        <p>{t('crash.safe')}</p>
        <p>{t('crash.offer')}</p>
        <div className="ql-crash__actions">
          {this.props.onLookOver && (
            <button type="button" className="ql-button" onClick={() => record && this.props.onLookOver?.(record)}>
              {t('crash.lookOver')}
            </button>
          )}
          <button type="button" className="ql-button ql-button--primary" onClick={() => this.setState({ failed: false, record: null })}>
            {t('crash.back')}
          </button>
        </div>
      </div>
    );
  }
}
