// Drawn last, above the screens: toasts, the announcer, the palette, the
// context menu, the dialogs and the tooltip.
import type { ReactNode } from 'react';
import './overlays.css';
import { useStore } from '../state';
import { useOverlayContext } from './context';
import type { DialogViews } from './dialog-views';
import { Tooltip } from './Tooltip';
import { Announcer, ToastView } from './Toasts';

export interface OverlayLayerProps {
  dialogViews: DialogViews;
  /** The command palette while it is open. */
  palette?: ReactNode;
  contextMenu?: ReactNode;
}

export function OverlayLayer({ dialogViews, palette, contextMenu }: OverlayLayerProps) {
  const core = useOverlayContext();
  const overlays = useStore(core.overlays);
  return (
    <div className="ql-overlays">
      <ToastView />
      <Announcer />
      {overlays.palette && palette}
      {contextMenu}
      {overlays.dialogs.map((dialog) => {
        const View = Object.prototype.hasOwnProperty.call(dialogViews, dialog.kind) ? dialogViews[dialog.kind] : undefined;
        return View ? <View key={dialog.kind} dialog={dialog} close={() => core.overlays.closeDialog(dialog.kind)} /> : null;
      })}
      <Tooltip />
    </div>
  );
}
