// The gallery panel under a tool page: the media library's panel on the gallery tab, opened at the tool's
// folder, with the page's callbacks; loaded with the first page that shows it.
import { Suspense, lazy } from 'react';
import { useStore } from '@core/session/store';

const Panel = lazy(async () => ({
  default: (await import('@media/gallery/GlobalGalleryPanel')).GlobalGalleryPanel,
}));

export interface ToolGalleryProps {
  folder: string;
  height?: number | string;
  minHeight?: number;
  onSendToReference?: (url: string) => void;
  onEditImage?: (url: string, path: string) => void;
}

export function ToolGallery({ folder, height, minHeight, onSendToReference, onEditImage }: ToolGalleryProps) {
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  if (!root) return null;
  return (
    <div data-testid="tool-gallery" style={{ minHeight, background: '#fff', borderRadius: 8 }}>
      <Suspense fallback={null}>
        <Panel
          rootPath={root}
          activeTab="gallery"
          currentFunctionDir={folder}
          height={height ?? (minHeight ? minHeight : '35vh')}
          onSendToReference={onSendToReference}
          onEditImage={onEditImage}
        />
      </Suspense>
    </div>
  );
}
