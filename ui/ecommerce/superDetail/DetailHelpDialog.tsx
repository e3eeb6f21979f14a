// The user manual of the super detail page (help dialog).
import { Modal } from 'antd';

export function DetailHelpDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  return (
    <Modal title="📖 AI 详情页生成引擎 — 使用手册" open={open} width={700} footer={null} onCancel={onClose}>
      <h4>一、简要功能特点</h4>
      <p>
        上传最多 6 张商品图和 1 张品牌参考图，AI 一次分析商品事实与品牌视觉DNA，为 20
        个详情页方向写出可编辑的方向信息，每个勾选方向生成一张图，结果自动保存到图库并登记为一套。
      </p>
      <h4>二、最少数操作步骤及效果</h4>
      <p>1. 上传商品图；2. 点击「AI自动分析」；3. 勾选详情页结构；4. 点击「生成详情页套图」。</p>
      <h4>三、详细控制参数说明</h4>
      <table>
        <thead>
          <tr>
            <th>参数</th>
            <th>说明</th>
          </tr>
        </thead>
        <tbody>
          <tr>
            <td>详情页结构</td>
            <td>勾选的方向决定生成张数与顺序</td>
          </tr>
          <tr>
            <td>强度滑杆</td>
            <td>高级感、促销感与信息密度</td>
          </tr>
          <tr>
            <td>语言</td>
            <td>画面新增文案的语言</td>
          </tr>
        </tbody>
      </table>
    </Modal>
  );
}
