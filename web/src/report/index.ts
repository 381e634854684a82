/** The problem report: the report dialog, the report it builds and the outbox of reports waiting to be sent. */
export { CrashReport } from './CrashReport';
export { ReportDialog, descriptionLimit, type ReportDialogRecord } from './ReportDialog';
export { buildReport, cleanTitle, safeArch, safeLocale, safeOsVersion, MAX_TITLE_CHARS, SCREENSHOT_NAME } from './build';
export type { BuiltReport, ClientFacts, ReportChart, ReportExtras, ReportField, ReportInput, ReportRequest, ReportScreenshot, ReportType } from './build';
export { crashText, componentNames, CRASH_MESSAGE_MAX, type CrashRecord } from './crash-record';
export { isPlausibleEmail, MAX_EMAIL_CHARS } from './email';
export { checkedRequest } from './request-check';
export { archOf, clientFacts } from './facts';
export { reportLimits, BUILT_IN_LIMITS, MAX_ATTACHED_CHART_BYTES, type ReportLimits } from './limits';
export { logLinesWithin, REPORT_LOG_LINES } from './log-lines';
export { Outbox, OUTBOX_FOLDER, OUTBOX_REFUSED_FOLDER, OUTBOX_FLUSH_EVERY_MS, readEntry, windowOutboxEvents, type OutboxDeps, type OutboxEntry, type OutboxEvents } from './outbox';
export { outcomeOfAnswer, refusedForGood, sendReport, REPORTS_PATH, type ReportApi, type SendOutcome } from './send';
export { reportCommands } from './commands';
export { startReports, SUPPORT_EMAIL, type Reports } from './setup';
export type { ReportDeps, ReportFileKind } from './deps';
export { looksBlank, pictureWidths, windowPicture, PICTURE_WIDTHS, type PictureResult } from './window-picture';
