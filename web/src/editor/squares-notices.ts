/**
 * Telling a change that only writes squares inside an open transaction (a
 * stroke or a drag) from any other: views and command states that follow the
 * chart leave such changes until the transaction ends, when the document tells
 * them once more. The canvas follows the squares without them.
 */
import type { ChangeNotice, ChartDocument } from '../core';

/**
 * Squares written (on a layer, which also tells 'layers'; the chart becoming
 * unsaved) and nothing else. A layer change without squares (a layer's opacity
 * dragged) is not: it shows as it goes.
 */
function squaresOnly(notices: readonly ChangeNotice[]): boolean {
  let squares = false;
  for (const n of notices) {
    if (n.kind === 'cells') squares = true;
    else if (n.kind !== 'layers' && n.kind !== 'dirty') return false;
  }
  return squares;
}

/** A change that can wait for the end of the open transaction it was made in. */
export function waitsForTransactionEnd(doc: Pick<ChartDocument, 'inTransaction'>, notices: readonly ChangeNotice[]): boolean {
  return doc.inTransaction && squaresOnly(notices);
}
