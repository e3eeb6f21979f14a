// "素材库": the shop's materials folders, full-size, locked to the materials tab.
import { Space, Tag, Typography } from 'antd';
import { useStore } from '@core/session/store';
import { GlobalGalleryPanel } from '../gallery/GlobalGalleryPanel';
import { useDrawingHandOvers } from './drawingHandOvers';
import { PAGE_HINT_TAIL } from './GalleryFeature';
import { NoShop } from './NoShop';

export default function Materials() {
  const shop = useStore((s) => s.currentProject);
  const handOvers = useDrawingHandOvers();
  if (!shop) return <NoShop />;
  return (
    <div style={{ padding: 24 }}>
      <Space align="center">
        <Typography.Title level={2} style={{ margin: 0 }}>
          素材库
        </Typography.Title>
        <Tag color="blue">{shop.name}</Tag>
      </Space>
      <Typography.Paragraph type="secondary">
        管理店铺素材（{shop.rootPath ? 'materials/ 目录' : '请先选择店铺'}
        {PAGE_HINT_TAIL}
      </Typography.Paragraph>
      <GlobalGalleryPanel
        activeTab="materials"
        lockedTab="materials"
        height="calc(100vh - 260px)"
        {...handOvers}
      />
    </div>
  );
}
