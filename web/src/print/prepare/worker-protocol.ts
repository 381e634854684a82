/**
 * One preparation as the worker runs it: the steps, then the documents sent
 * as plain data, and every failure as a message the interface can show.
 */
import { GradingBudgetError } from './budget';
import { PreparationError, preparationTexts } from './errors';
import type { PrintPackages } from './packages';
import { runPreparation } from './steps';
import { sendDocument } from './transfer';
import type { PrepareRequest, WorkerAnswer } from './types';

export async function answerRequest(request: PrepareRequest, packages: PrintPackages | null, post: (answer: WorkerAnswer) => void): Promise<void> {
  try {
    const result = await runPreparation(request, { packages, onProgress: (progress) => post({ type: 'progress', progress }) });
    const source = { locale: request.locale, choice: request.choice };
    post({ type: 'complete', result: { ...result, documents: result.documents.map((d) => sendDocument(d, source)) } });
  } catch (error) {
    post(errorAnswer(error, request));
  }
}

/** The budget error and refusals keep their message; anything else reads as the general failure. */
export function errorAnswer(error: unknown, request: Pick<PrepareRequest, 'strings' | 'locale'>): WorkerAnswer {
  const text = preparationTexts(request.strings, request.locale);
  if (error instanceof GradingBudgetError) return { type: 'error', public: true, message: text('print.prepare.tooLarge') };
  if (error instanceof PreparationError) return { type: 'error', public: true, message: error.message };
  return { type: 'error', public: true, message: text('print.prepare.unexpected') };
}
