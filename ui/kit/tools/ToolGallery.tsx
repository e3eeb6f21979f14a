// The gallery panel under a tool page: the media library's panel on the gallery tab, opened at the tool's
// folder, with the page's callbacks. It is found by a glob, so the tools build before the panel's own module
// has joined; without the panel nothing is shown.
import { Suspense, lazy, type ComponentType } from 'react';
import { useStore } from '@core/session/store';

interface PanelProps {
  rootPath?: string;
  activeTab?: string;
  currentFunctionDir?: string;
  height?: number | string;
  onSendToReference?: (url: string) => void;
  onEditImage?: (url: string, path: string) => void;
}

const found = import.meta.glob<{ GlobalGalleryPanel: ComponentType<PanelProps> }>(
  '../../media/gallery/GlobalGalleryPanel.tsx',
);
const load = Object.values(found)[0];
const Panel = load ? lazy(async () => ({ default: (await load()).GlobalGalleryPanel })) : null;

export interface ToolGalleryProps {
  folder: string;
  height?: number | string;
  minHeight?: number;
  onSendToReference?: (url: string) => void;
  onEditImage?: (url: string, path: string) => void;
}

export function ToolGallery({ folder, height, minHeight, onSendToReference, onEditImage }: ToolGalleryProps) {
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  if (!Panel || !root) return null;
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
