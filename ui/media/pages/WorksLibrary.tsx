// "作品库": the shop's works folders, full-size, locked to the works tab.
import { Typography } from 'antd';
import { useStore } from '@core/session/store';
import { GlobalGalleryPanel } from '../gallery/GlobalGalleryPanel';
import { useDrawingHandOvers } from './drawingHandOvers';
import { PAGE_HINT_TAIL } from './GalleryFeature';

export default function WorksLibrary() {
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const handOvers = useDrawingHandOvers();
  return (
    <div style={{ padding: 24, height: '100%', display: 'flex', flexDirection: 'column' }}>
      <Typography.Title level={2} style={{ color: '#2d6a4f' }}>
        作品库
      </Typography.Title>
      <Typography.Paragraph type="secondary">
        浏览和管理店铺本地作品目录（{root ? 'works/ 目录' : '请先选择店铺'}
        {PAGE_HINT_TAIL}
      </Typography.Paragraph>
      <GlobalGalleryPanel activeTab="works" lockedTab="works" height="calc(100vh - 260px)" {...handOvers} />
    </div>
  );
}
