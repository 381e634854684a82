// The neutral chart record the chart-file readers fill, their warnings and
// the failure value each reader raises.
import { SkipList, skippedDetail, type SkippedSection } from './bytes';

export interface ChartWarning {
  kind: string;
  detail: string;
}

export interface ChartRgb {
  r: number;
  g: number;
  b: number;
}

/** Warnings and skipped sections together: every skipped section is also a `skippedSection` warning. */
export class ChartNotes {
  readonly warnings: ChartWarning[] = [];
  readonly skips = new SkipList((s) => this.warnings.push({ kind: 'skippedSection', detail: skippedDetail(s) }));
  warn(kind: string, detail: string): void {
    this.warnings.push({ kind, detail });
  }
  skip(type: string, offset: number, size: number): void {
    this.skips.add(type, offset, size);
  }
  get skippedSections(): SkippedSection[] {
    return this.skips.sections;
  }
}

/** "(s)" and its kin: the singular when the count is 1. */
export const pl = (n: number, one: string, other: string): string => (n === 1 ? one : other);
