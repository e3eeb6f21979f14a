// "功能库": the gallery folders of the features, full-size, locked to the gallery tab.
import { Typography } from 'antd';
import { useStore } from '@core/session/store';
import { FEATURE_REGISTRY } from '@core/shop/featureRegistry';
import { LibraryBody } from './LibraryBody';
import { NoShop } from './NoShop';

export { PAGE_HINT_TAIL } from './LibraryBody';

export default function GalleryFeature() {
  const shop = useStore((s) => s.currentProject);
  if (!shop) return <NoShop />;
  return (
    <div style={{ padding: 24 }}>
      <Typography.Title level={2}>功能库</Typography.Title>
      <LibraryBody
        lead="浏览各功能生成的图片"
        folder="gallery/ 目录"
        hasRoot={!!shop.rootPath}
        tab="gallery"
        functionDir={FEATURE_REGISTRY[0].galleryDir}
      />
    </div>
  );
}
