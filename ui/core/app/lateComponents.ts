// UI-kit components the frame shows only now and then (a warning, an update notice, the user menu's
// pop-up): each loads in a chunk of its own when it first renders, so the entry does not carry them.
import { lazy } from 'react';

export const LateAlert = lazy(() => import('antd/es/alert'));
export const LateDropdown = lazy(() => import('antd/es/dropdown'));
