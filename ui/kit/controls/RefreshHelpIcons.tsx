// The two icons beside a page title: start the page again, and open its help.
import type { CSSProperties } from 'react';
import { Tooltip } from 'antd';
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';

export function RefreshHelpIcons({
  refreshTip,
  onRefresh,
  onHelp,
  refreshTestId,
  helpTestId,
  iconStyle,
}: {
  refreshTip: string;
  onRefresh: () => void;
  onHelp: () => void;
  refreshTestId?: string;
  helpTestId?: string;
  iconStyle?: CSSProperties;
}) {
  return (
    <>
      <Tooltip title={refreshTip}>
        <ReloadOutlined data-testid={refreshTestId} onClick={onRefresh} style={iconStyle} />
      </Tooltip>
      <Tooltip title="查看帮助">
        <QuestionCircleOutlined data-testid={helpTestId} onClick={onHelp} style={iconStyle} />
      </Tooltip>
    </>
  );
}
