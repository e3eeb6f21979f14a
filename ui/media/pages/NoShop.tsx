import { Button, Empty } from 'antd';
import { useNavigate } from 'react-router-dom';

/** The pages' state without a current shop. */
export function NoShop() {
  const navigate = useNavigate();
  return (
    <div style={{ padding: 24 }}>
      <Empty description="请先选择店铺">
        <Button type="primary" onClick={() => navigate('/projects')}>
          前往店铺列表
        </Button>
      </Empty>
    </div>
  );
}
