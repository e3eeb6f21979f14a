// Where the window's floating signs stand: fixed and centred under the header, above the page's dialogs.
import type { CSSProperties } from 'react';

export const TOP_CENTRE: CSSProperties = {
  position: 'fixed',
  top: 72,
  left: '50%',
  transform: 'translateX(-50%)',
  zIndex: 1100,
};
