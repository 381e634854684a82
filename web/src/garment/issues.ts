/** Garment issues: the records, their messages and the codes that block the wizard. */
import type { GarmentIssue, GarmentWording, Severity, ValidationAnswer } from './model';
import { US_GARMENT_WORDING } from './wording';

/** Codes that mean the settings themselves are out of range. */
export const BLOCKING_CODES: ReadonlySet<string> = new Set([
  'inputOutOfRange', 'adjustOutOfRange', 'notANumber', 'notPositive', 'absurd', 'gaugeInvalid', 'gaugeUnsupported', 'chartTooLarge', 'pulloverGaugeLimit',
  'pulloverGridLimit', 'kidsGaugeLimit', 'kidsGridLimit', 'kidsPocketInvalid', 'kidsClosureInvalid', 'cardiganGaugeLimit', 'cardiganGridLimit',
  'hoodMeasurementLimit', 'hoodieGauge', 'hoodieHead', 'hoodieFace', 'hoodieGrid', 'hatHead', 'hatGauge', 'scarfFringe', 'scarfGrid', 'gaugeRange',
  'ponchoGaugeLimit', 'ponchoGridLimit', 'pantsGaugeLimit', 'pantsGridLimit', 'skirtGauge', 'skirtLength', 'skirtGrid', 'dressGrid', 'overallsMeasurement',
  'backNeckBandInvalid', 'stripeOrderInvalid', 'hoodieLetters',
]);

export const hasBlockingIssue = (answer: ValidationAnswer): boolean => [...answer.errors, ...answer.warnings].some((i) => BLOCKING_CODES.has(i.code));

/** Codes whose text needs a field's display name; without one the generic range text is shown. */
const NEEDS_FIELD_NAME = new Set(['notANumber', 'notPositive', 'absurd']);

export interface IssueSpec {
  code: string;
  fields?: string[];
  params?: Record<string, string | number>;
  suggested?: number;
  /** The text key when it differs from the code's own. */
  textCode?: string;
}

export function makeIssue(severity: Severity, spec: IssueSpec, wording: GarmentWording = US_GARMENT_WORDING): GarmentIssue {
  const fields = spec.fields ?? [];
  const params = { ...(spec.params ?? {}) };
  const fieldName = (f: string | undefined) => (f !== undefined && wording.has(`field.${f}`) ? wording.text(`field.${f}`) : undefined);
  const first = fieldName(fields[0]);
  const second = fieldName(fields[1]);
  let textKey = `issue.${spec.textCode ?? spec.code}`;
  if (NEEDS_FIELD_NAME.has(spec.code) && first === undefined) textKey = 'issue.inputOutOfRange';
  const values: Record<string, string | number> = { ...params };
  if (first !== undefined) values.field = first;
  if (second !== undefined) values.field2 = second;
  const issue: GarmentIssue = { severity, code: spec.code, fields: [...fields], params, message: wording.text(textKey, values) };
  if (spec.suggested !== undefined) issue.suggested = spec.suggested;
  return issue;
}

/** Collects the issues of one validation, each with its message in the chosen wording. */
export class IssueList {
  readonly errors: GarmentIssue[] = [];
  readonly warnings: GarmentIssue[] = [];
  constructor(readonly wording: GarmentWording = US_GARMENT_WORDING) {}
  error(spec: IssueSpec): void {
    this.errors.push(makeIssue('error', spec, this.wording));
  }
  warn(spec: IssueSpec): void {
    this.warnings.push(makeIssue('warning', spec, this.wording));
  }
  answer(): ValidationAnswer {
    return { errors: this.errors, warnings: this.warnings };
  }
}
