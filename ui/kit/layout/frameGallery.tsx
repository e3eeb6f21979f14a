// The gallery panel the frame places in its materials card when the page names the shop root: the media
// library's panel on its materials tab, 320 px high, loaded with the first page that shows it.
import { Suspense, lazy } from 'react';

const Panel = lazy(async () => ({
  default: (await import('@media/gallery/GlobalGalleryPanel')).GlobalGalleryPanel,
}));

export function FrameGalleryPanel({ rootPath }: { rootPath: string }) {
  return (
    <Suspense fallback={null}>
      <Panel rootPath={rootPath} activeTab="materials" height={320} />
    </Suspense>
  );
}
