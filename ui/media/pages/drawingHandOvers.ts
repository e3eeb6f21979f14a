// What the gallery, works and materials pages hand over to the all-purpose drawing page.
import { useMemo } from 'react';
import { useNavigate } from 'react-router-dom';
import { useReferenceImageStore } from '@core/session/store';
import { showToast } from '@core/tasks/taskToast';

export const DRAWING_ROUTE = '/all-power-drawing';

export function useDrawingHandOvers() {
  const navigate = useNavigate();
  return useMemo(
    () => ({
      onEditImage: () => {
        navigate(DRAWING_ROUTE);
        showToast('success', '已跳转到全能绘图');
      },
      onSendToReference: (url: string) => {
        useReferenceImageStore
          .getState()
          .addReference({ id: 'ref-' + Date.now(), url, type: 'product', weight: 1, rawMatch: '' });
        navigate(DRAWING_ROUTE);
        showToast('success', '已发送到参考图，跳转到全能绘图');
      },
      onSendToPostProcess: () => {
        navigate(DRAWING_ROUTE);
        showToast('success', '已跳转到全能绘图');
      },
    }),
    [navigate],
  );
}
