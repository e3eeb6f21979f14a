// "功能库": the gallery folders of the features, full-size, locked to the gallery tab.
import { Typography } from 'antd';
import { useStore } from '@core/session/store';
import { FEATURE_REGISTRY } from '@core/shop/featureRegistry';
import { GlobalGalleryPanel } from '../gallery/GlobalGalleryPanel';
import { useDrawingHandOvers } from './drawingHandOvers';
import { NoShop } from './NoShop';

export const PAGE_HINT_TAIL = '）· 双击文件夹进入子目录，拖拽图片到文件夹移动，空白处右键导入/添加文件夹';

export default function GalleryFeature() {
  const shop = useStore((s) => s.currentProject);
  const handOvers = useDrawingHandOvers();
  if (!shop) return <NoShop />;
  return (
    <div style={{ padding: 24 }}>
      <Typography.Title level={2}>功能库</Typography.Title>
      <Typography.Paragraph type="secondary">
        浏览各功能生成的图片（{shop.rootPath ? 'gallery/ 目录' : '请先选择店铺'}
        {PAGE_HINT_TAIL}
      </Typography.Paragraph>
      <GlobalGalleryPanel
        activeTab="gallery"
        lockedTab="gallery"
        currentFunctionDir={FEATURE_REGISTRY[0].galleryDir}
        height="calc(100vh - 260px)"
        {...handOvers}
      />
    </div>
  );
}
