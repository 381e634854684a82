// Preparing print packages away from the interface thread: the request, the
// budget, the steps, the worker and the documents' journey back.
export { BUDGET_CELLS, BUDGET_WORK, checkPreparationBudget, GradingBudgetError, PrintBudget } from './budget';
export { CANCELLED_MESSAGE, isCancelled, PreparationCancelled, PreparationError } from './errors';
export { chartDocumentInput, yarnFactsOf, yarnLookupFrom, yarnLotsOf, type ChartInputRequest } from './chart-input';
export { plainGarmentCover, sceneGarmentCover, type GarmentCoverRenderer } from './garment-cover';
export type { PackageContext, PrintPackages } from './packages';
export { BuildPackages, PRINT_PACKAGES } from './print-packages';
export { buildChartSizePackage, chartSizesOf, validateWorksheet, type ChartWorksheet } from './chart-size-packages';
export { GarmentPackages, packagePieces } from './garment-packages';
export { preparePrintDocuments, type PrepareOptions, type PreparationWorker } from './prepare-print-documents';
export { fontsFromBytes, needsPackage, runPreparation } from './steps';
export { receiveDocument, sendDocument, type SentDocument } from './transfer';
export type * from './types';
