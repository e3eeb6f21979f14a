// What the gallery, works and materials pages hand over to the all-purpose drawing page. The picture goes
// into the stored reference images and, for the drawing page itself, into a one-shot inbox in session storage
// that the page reads when it mounts: a control that says it sent a picture must deliver it.
import { useMemo } from 'react';
import { useNavigate } from 'react-router-dom';
import { sessionStore } from '@core/session/storage';
import { useReferenceImageStore } from '@core/session/store';
import { showToast } from '@core/tasks/taskToast';

export const DRAWING_ROUTE = '/all-power-drawing';
/** A prompt edited in the gallery and its settings, read by the page opened with "?editFromGallery=1". */
export const EDIT_PROMPT_KEY = 'gallery_edit_prompt';
export const EDIT_METADATA_KEY = 'gallery_edit_metadata';
/** The inbox of the drawing page (cleared by the page reset with the page's other "allpower:" keys). */
export const DRAWING_HAND_OVER_KEY = 'allpower:handOver';

/** "reference": add the picture to the page's references; "edit": add it and show it as the picture to edit. */
export interface DrawingHandOver {
  kind: 'reference' | 'edit';
  url: string;
}

function post(handOver: DrawingHandOver): void {
  const waiting = sessionStore.getJson(DRAWING_HAND_OVER_KEY);
  const list = Array.isArray(waiting) ? (waiting as DrawingHandOver[]) : [];
  sessionStore.setJson(DRAWING_HAND_OVER_KEY, [...list, handOver]);
}

/** The hand-overs waiting for the drawing page, in the order they were sent. */
export function peekDrawingHandOvers(): DrawingHandOver[] {
  const waiting = sessionStore.getJson(DRAWING_HAND_OVER_KEY);
  if (!Array.isArray(waiting)) return [];
  return waiting.filter(
    (h): h is DrawingHandOver =>
      !!h && typeof h.url === 'string' && h.url !== '' && (h.kind === 'reference' || h.kind === 'edit'),
  );
}

/** Empties the inbox once the drawing page has taken what it held. */
export function clearDrawingHandOvers(): void {
  sessionStore.remove(DRAWING_HAND_OVER_KEY);
}

export function useDrawingHandOvers() {
  const navigate = useNavigate();
  return useMemo(
    () => ({
      onEditImage: (url: string) => {
        if (url) post({ kind: 'edit', url });
        navigate(DRAWING_ROUTE);
        showToast('success', '已跳转到全能绘图');
      },
      onSendToReference: (url: string) => {
        useReferenceImageStore
          .getState()
          .addReference({ id: 'ref-' + Date.now(), url, type: 'product', weight: 1, rawMatch: '' });
        if (url) post({ kind: 'reference', url });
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
