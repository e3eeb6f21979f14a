// The icons beside a page title: start the page again (alone, or with the one that opens its help).
import type { CSSProperties } from 'react';
import { Tooltip } from 'antd';
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';

/** The refresh icon with its tip. */
export function RefreshIcon(props: {
  tip: string;
  onRefresh: () => void;
  testId?: string;
  style?: CSSProperties;
}) {
  return (
    <Tooltip title={props.tip}>
      <ReloadOutlined data-testid={props.testId} onClick={props.onRefresh} style={props.style} />
    </Tooltip>
  );
}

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
      <RefreshIcon tip={refreshTip} onRefresh={onRefresh} testId={refreshTestId} style={iconStyle} />
      <Tooltip title="查看帮助">
        <QuestionCircleOutlined data-testid={helpTestId} onClick={onHelp} style={iconStyle} />
      </Tooltip>
    </>
  );
}
