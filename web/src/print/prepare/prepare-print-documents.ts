/**
 * Prepares the documents of a print package: the budget is checked here
 * first, then the steps run in a module worker (or here, where no worker can
 * be made) and the documents come back rebuilt with this side's fonts and
 * wording. Aborting terminates the worker at once.
 */
import type { PrintFonts } from '../pdf-page';
import { checkPreparationBudget, GradingBudgetError } from './budget';
import { PreparationCancelled, PreparationError, preparationTexts, UNREADABLE_ANSWER, WORKER_STOPPED } from './errors';
import type { PrintPackages } from './packages';
import { PRINT_PACKAGES } from './print-packages';
import { fontsFromBytes, runPreparation } from './steps';
import { plainPattern, receiveDocument } from './transfer';
import type { PrepareProgress, PrepareRequest, PrepareResult, WorkerAnswer } from './types';

export interface PreparationWorker {
  postMessage(message: PrepareRequest): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<WorkerAnswer>) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export interface PrepareOptions {
  signal?: AbortSignal;
  onProgress?: (progress: PrepareProgress) => void;
  /** Makes the worker; null runs the steps here. The platform's module worker when absent. */
  createWorker?: (() => PreparationWorker) | null;
  /** The package builder; this build's when absent. */
  packages?: PrintPackages | null;
  /** This side's fonts, made from the same bytes the request carries. */
  fonts?: PrintFonts;
}

function platformWorker(): (() => PreparationWorker) | null {
  if (typeof Worker === 'undefined') return null;
  return () => new Worker(new URL('./worker.ts', import.meta.url), { type: 'module' }) as unknown as PreparationWorker;
}

/** The check made before anything else; size tables are checked by the package builder. */
function checkBudget(request: PrepareRequest, packages: PrintPackages | null): void {
  const worksheet = request.charts?.worksheet;
  if (worksheet !== undefined && worksheet !== null) {
    packages?.validateWorksheet?.(worksheet, request.pieces[0] ?? null);
    return;
  }
  if (request.requestedSizes.length > 0) checkPreparationBudget(request.pieces, request.requestedSizes.length);
}

export async function preparePrintDocuments(request: PrepareRequest, options: PrepareOptions = {}): Promise<PrepareResult> {
  const { signal } = options;
  if (signal?.aborted) throw new PreparationCancelled();
  const packages = options.packages === undefined ? PRINT_PACKAGES : options.packages;
  try {
    checkBudget(request, packages);
  } catch (error) {
    if (error instanceof GradingBudgetError) throw new PreparationError(preparationTexts(request.strings, request.locale)('print.prepare.tooLarge'));
    throw error;
  }
  const fonts = options.fonts ?? fontsFromBytes(request.fontBytes);
  const createWorker = options.createWorker === undefined ? platformWorker() : options.createWorker;
  if (!createWorker) return runInline(request, packages, fonts, options);
  const worker = createWorker();
  return new Promise<PrepareResult>((resolve, reject) => {
    let settled = false;
    const finish = (work: () => void) => {
      if (settled) return;
      settled = true;
      signal?.removeEventListener('abort', onAbort);
      worker.onmessage = null;
      worker.onerror = null;
      worker.terminate();
      work();
    };
    const onAbort = () => finish(() => reject(new PreparationCancelled()));
    signal?.addEventListener('abort', onAbort, { once: true });
    worker.onmessage = (event) => {
      const answer = event.data as WorkerAnswer | undefined;
      if (answer?.type === 'progress') {
        if (!settled) options.onProgress?.(answer.progress);
        return;
      }
      if (answer?.type === 'error') {
        finish(() => reject(answer.public ? new PreparationError(String(answer.message)) : new Error(String(answer.message))));
        return;
      }
      if (answer?.type === 'complete') {
        finish(() => {
          try {
            resolve(rebuildResult(answer.result, request, fonts));
          } catch (error) {
            reject(error);
          }
        });
        return;
      }
      finish(() => reject(new Error(UNREADABLE_ANSWER)));
    };
    worker.onerror = (event) => {
      const message = (event as { message?: unknown } | null)?.message;
      finish(() => reject(new Error(typeof message === 'string' && message ? message : WORKER_STOPPED)));
    };
    try {
      worker.postMessage({ ...request, pieces: request.pieces.map((piece) => (piece ? plainPattern(piece) : null)) });
    } catch (error) {
      finish(() => reject(error));
    }
  });
}

async function runInline(request: PrepareRequest, packages: PrintPackages | null, fonts: PrintFonts, options: PrepareOptions): Promise<PrepareResult> {
  try {
    return await runPreparation(request, {
      packages, fonts,
      ...(options.signal ? { signal: options.signal } : {}),
      ...(options.onProgress ? { onProgress: options.onProgress } : {}),
    });
  } catch (error) {
    if (error instanceof PreparationCancelled || error instanceof PreparationError) throw error;
    const text = preparationTexts(request.strings, request.locale);
    throw new PreparationError(text(error instanceof GradingBudgetError ? 'print.prepare.tooLarge' : 'print.prepare.unexpected'), { cause: error });
  }
}

function rebuildResult(sent: unknown, request: PrepareRequest, fonts: PrintFonts): PrepareResult {
  const result = sent as Partial<PrepareResult> | null;
  if (!result || typeof result !== 'object' || !Array.isArray(result.documents)) throw new Error(UNREADABLE_ANSWER);
  const source = { locale: request.locale, choice: request.choice };
  return {
    documents: result.documents.map((d) => receiveDocument(d, fonts, source)),
    multisize: result.multisize ?? null,
    writtenAvailable: result.writtenAvailable !== false,
    capability: result.capability ?? null,
    currentEssentialsAvailable: result.currentEssentialsAvailable !== false,
    chartGrid: result.chartGrid ?? null,
  };
}
