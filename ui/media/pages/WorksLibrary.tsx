// "作品库": the shop's works folders, full-size, locked to the works tab.
import { Typography } from 'antd';
import { useStore } from '@core/session/store';
import { LibraryBody } from './LibraryBody';

export default function WorksLibrary() {
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  return (
    <div style={{ padding: 24, height: '100%', display: 'flex', flexDirection: 'column' }}>
      <Typography.Title level={2} style={{ color: '#2d6a4f' }}>
        作品库
      </Typography.Title>
      <LibraryBody lead="浏览和管理店铺本地作品目录" folder="works/ 目录" hasRoot={!!root} tab="works" />
    </div>
  );
}
