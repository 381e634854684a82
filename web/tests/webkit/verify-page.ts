// Runs the signed-document verification table inside the page and posts the
// verdicts back to the server that served it.
import { runVerificationCases } from '../unit/remote-config/verification-vectors';

let results: unknown;
try {
  results = { engine: navigator.userAgent, verdicts: runVerificationCases() };
} catch (error) {
  results = { engine: navigator.userAgent, error: String(error) };
}
void fetch('/result', { method: 'POST', body: JSON.stringify(results) });
