import { CheckCircleOutlined, CloseCircleOutlined, WarningOutlined } from '@ant-design/icons';
import type { StatusLevel } from './statusModel';

export const LEVEL_ICONS: Record<StatusLevel, typeof CheckCircleOutlined> = {
  ok: CheckCircleOutlined,
  warn: WarningOutlined,
  error: CloseCircleOutlined,
};
