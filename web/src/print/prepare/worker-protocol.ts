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
export function errorAnswer(error: unknown, request: Partial<Pick<PrepareRequest, 'strings' | 'locale'>> | null | undefined): WorkerAnswer {
  // A request too damaged to carry its texts still gets an answer, in the keys' own words.
  const strings = request && typeof request.strings === 'object' && request.strings !== null ? request.strings : {};
  const text = preparationTexts(strings, typeof request?.locale === 'string' ? request.locale : 'en');
  if (error instanceof GradingBudgetError) return { type: 'error', public: true, message: text('print.prepare.tooLarge') };
  if (error instanceof PreparationError) return { type: 'error', public: true, message: error.message };
  return { type: 'error', public: true, message: text('print.prepare.unexpected') };
}
