// The QR code of a link: black 1 × 1 modules on white inside a quiet zone of
// four, drawn crisp at any size.
import { useMemo } from 'react';
import { encodeQr, qrPath, QR_QUIET_ZONE } from '../share';

export function QrPicture({ text, label }: { text: string; label: string }) {
  const code = useMemo(() => {
    try {
      return encodeQr(text);
    } catch {
      return null;
    }
  }, [text]);
  if (!code) {
    return null;
  }
  const side = code.size + 2 * QR_QUIET_ZONE;
  return (
    <svg className="ql-share-qr" role="img" aria-label={label} viewBox={`0 0 ${side} ${side}`} shapeRendering="crispEdges" width={side * 6} height={side * 6}>
      <rect x="0" y="0" width={side} height={side} fill="#ffffff" />
      <path d={qrPath(code)} fill="#000000" />
    </svg>
  );
}
