// The platform-rule warning shown before a submission whose output size breaks a rule: "取消生成" drops the
// submission, "仍要生成" sends it anyway.
import { Modal } from 'antd';

export interface PlatformRuleDialogProps {
  reasons: string[] | null;
  onCancel: () => void;
  onProceed: () => void;
}

export function PlatformRuleDialog({ reasons, onCancel, onProceed }: PlatformRuleDialogProps) {
  return (
    <Modal
      open={!!reasons}
      title="平台规则校验警告"
      cancelText="取消生成"
      okText="仍要生成"
      onCancel={onCancel}
      onOk={onProceed}
    >
      <div>检测到以下平台规则违规：</div>
      <ul>
        {(reasons ?? []).map((r) => (
          <li key={r}>{r}</li>
        ))}
      </ul>
      <div>点击「仍要生成」可跳过此警告继续提交。</div>
    </Modal>
  );
}
