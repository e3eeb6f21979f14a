// The gallery panel under a tool page: the media library's panel, on the gallery tab at the tool's folder
// unless the page names another tab and category (a page saving into the materials library opens there),
// with the page's callbacks; loaded with the first page that shows it.
import { Suspense, lazy } from 'react';
import { useStore } from '@core/session/store';
import type { PanelTab } from '@media/gallery/GlobalGalleryPanel';

const Panel = lazy(async () => ({
  default: (await import('@media/gallery/GlobalGalleryPanel')).GlobalGalleryPanel,
}));

export interface ToolGalleryProps {
  folder: string;
  /** The tab the panel opens on (the gallery tab by default). */
  tab?: PanelTab;
  /** The category the panel opens at on that tab (the tool's folder on the gallery tab by default). */
  category?: string;
  height?: number | string;
  minHeight?: number;
  onSendToReference?: (url: string) => void;
  onSendToBrandRef?: (url: string) => void;
  onEditImage?: (url: string, path: string) => void;
}

export function ToolGallery({
  folder,
  tab,
  category,
  height,
  minHeight,
  onSendToReference,
  onSendToBrandRef,
  onEditImage,
}: ToolGalleryProps) {
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  if (!root) return null;
  return (
    <div data-testid="tool-gallery" style={{ minHeight, background: '#fff', borderRadius: 8 }}>
      <Suspense fallback={null}>
        <Panel
          rootPath={root}
          activeTab={tab ?? 'gallery'}
          currentFunctionDir={folder}
          defaultCategory={category}
          height={height ?? (minHeight ? minHeight : '35vh')}
          onSendToReference={onSendToReference}
          onSendToBrandRef={onSendToBrandRef}
          onEditImage={onEditImage}
        />
      </Suspense>
    </div>
  );
}
