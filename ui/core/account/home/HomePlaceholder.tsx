// The landing page after entering a shop, until the home page with its overview takes this route.
import { Typography } from 'antd';
import { useStore } from '@core/session/store';

export default function HomePlaceholder() {
  const shop = useStore((s) => s.currentProject);
  return (
    <div data-testid="home-page">
      <Typography.Title level={3}>首页</Typography.Title>
      <Typography.Paragraph>当前店铺：{shop?.name}</Typography.Paragraph>
    </div>
  );
}
