// Buyer copies: the mark each copy carries, the batch that makes them, the
// copies log, and the check that names a leaked copy.
export { leakCheckCommands } from './commands';
export { LEAK_CHECK_DIALOG, LeakCheckDialog, type LeakCheckDeps } from './LeakCheckDialog';
export { prepareBuyerMark, makeCopyId, type MarkPlan, type PreparedBuyerMark } from './mark';
export { runBuyerBatch, batchTitle, localDate, type BatchRequest, type BatchDeps, type BatchResult } from './batch';
export { pastedBuyers, typedBuyers, readBuyerFile, buyersFromRows, batchCheck, buyerCopiesSettings, type Buyer } from './buyer-list';
export { readCopiesLog, appendCopies, deleteCopiesLog, COPIES_LOG_FILE, type CopyRecord } from './copies-log';
export { findBuyerMarkInPdf, type CheckResult } from './find-in-pdf';
export { buyerCopyPdf, withBuyerMark } from './buyer-copy-pdf';
export { BUYER_COPIES_DIALOG, BuyerCopiesDialog, type BuyerCopiesDeps } from './BuyerCopiesDialog';
