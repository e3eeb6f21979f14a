// "素材库": the shop's materials folders, full-size, locked to the materials tab.
import { Space, Tag, Typography } from 'antd';
import { useStore } from '@core/session/store';
import { LibraryBody } from './LibraryBody';
import { NoShop } from './NoShop';

export default function Materials() {
  const shop = useStore((s) => s.currentProject);
  if (!shop) return <NoShop />;
  return (
    <div style={{ padding: 24 }}>
      <Space align="center">
        <Typography.Title level={2} style={{ margin: 0 }}>
          素材库
        </Typography.Title>
        <Tag color="blue">{shop.name}</Tag>
      </Space>
      <LibraryBody lead="管理店铺素材" folder="materials/ 目录" hasRoot={!!shop.rootPath} tab="materials" />
    </div>
  );
}
