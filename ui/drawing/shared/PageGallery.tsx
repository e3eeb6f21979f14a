// The media library's gallery panel under a drawing page, loaded with the first page that shows it; a new
// `reloadKey` mounts it afresh (a reload of its listing, or another tab and category).
import { Suspense, lazy } from 'react';
import type { GalleryPanelProps } from '@media/gallery/GlobalGalleryPanel';

const Panel = lazy(async () => ({
  default: (await import('@media/gallery/GlobalGalleryPanel')).GlobalGalleryPanel,
}));

export function PageGallery({ reloadKey, ...props }: GalleryPanelProps & { reloadKey?: string | number }) {
  if (!props.rootPath) return null;
  return (
    <div data-testid="page-gallery" style={{ background: '#fff', borderRadius: 8 }}>
      <Suspense fallback={null}>
        <Panel key={String(reloadKey ?? '')} {...props} />
      </Suspense>
    </div>
  );
}
