// The gallery panel the frame places in its materials card when the page names the shop root: the media
// library's panel on its materials tab, 320 px high. It is found by a glob so the frame builds before the
// panel's own module has joined; an absent panel leaves the card empty.
import { Suspense, lazy, type ComponentType } from 'react';

interface PanelProps {
  rootPath?: string;
  activeTab?: string;
  height?: number;
}

const found = import.meta.glob<{ GlobalGalleryPanel: ComponentType<PanelProps> }>(
  '../../media/gallery/GlobalGalleryPanel.tsx',
);
const load = Object.values(found)[0];
const Panel = load ? lazy(async () => ({ default: (await load()).GlobalGalleryPanel })) : null;

export function FrameGalleryPanel({ rootPath }: { rootPath: string }) {
  if (!Panel) return null;
  return (
    <Suspense fallback={null}>
      <Panel rootPath={rootPath} activeTab="materials" height={320} />
    </Suspense>
  );
}
