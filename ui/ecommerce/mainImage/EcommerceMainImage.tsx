// The main-image page: the studio above the gallery panel of the feature's folder, whose "添加商品图"
// hands an image to the studio as its product photo.

import { useStore } from '@core/session/store';
import { useReferenceImageStore } from '@core/session/store';
import { ToolGallery } from '@kit/tools/ToolGallery';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { MainImageStudio } from './MainImageStudio';
import { MAIN_IMAGE_PAGE_KEY } from './state';
import { setExternalImageUrl, useStudioActivity } from './studioActions';

export const MAIN_IMAGE_GALLERY_DIR = 'zhutu-shengcheng';

/** An image sent from the gallery: made persistable, kept in the session and added as a reference. */
export async function sendGalleryImage(url: string, root: string | null | undefined): Promise<void> {
  const persistable = await normalizeToPersistableUrl(url, null, root, MAIN_IMAGE_PAGE_KEY);
  setExternalImageUrl(persistable);
  useReferenceImageStore.getState().addReference({
    id: 'gallery-' + Date.now(),
    url: persistable,
    type: 'product',
    weight: 1,
    rawMatch: '![ref](' + persistable + ')',
  });
}

export default function EcommerceMainImage() {
  const externalImageUrl = useStudioActivity((s) => s.externalImageUrl);
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? null);
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12, padding: 12 }}>
      <MainImageStudio externalImageUrl={externalImageUrl} />
      <div style={{ height: '35vh' }} data-testid="main-image-gallery">
        <ToolGallery
          folder={MAIN_IMAGE_GALLERY_DIR}
          height="35vh"
          onSendToReference={(url) => void sendGalleryImage(url, rootPath)}
        />
      </div>
    </div>
  );
}
