// Pieces the two image placeholder pages share: the title with its refresh and help icons, the help dialog,
// the note that marks a shown result as an example, and a real download of the shown picture.
import { Modal, Tag, Tooltip } from 'antd';
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { downloadFile } from '@media/fileSystem';
import { GuideText } from '@kit/tools/GuideText';
import { saveBlob } from '../results/resultsZip';

export function PageTitle({
  title,
  refreshTip,
  onRefresh,
  onHelp,
}: {
  title: string;
  refreshTip: string;
  onRefresh: () => void;
  onHelp: () => void;
}) {
  return (
    <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8 }}>
      {title}
      <Tooltip title={refreshTip}>
        <ReloadOutlined data-testid="placeholder-refresh" onClick={onRefresh} style={{ fontSize: 16 }} />
      </Tooltip>
      <Tooltip title="查看帮助">
        <QuestionCircleOutlined data-testid="placeholder-help" onClick={onHelp} style={{ fontSize: 16 }} />
      </Tooltip>
    </span>
  );
}

export function HelpDialog({ open, guide, onClose }: { open: boolean; guide: string; onClose: () => void }) {
  return (
    <Modal title="帮助" open={open} width={600} footer={null} onCancel={onClose}>
      <GuideText text={guide} />
    </Modal>
  );
}

/** The page makes nothing: what it shows is an example, and says so. */
export function ExampleNote() {
  return (
    <Tag color="orange" data-testid="example-note">
      示例结果：此功能尚未接入生成服务
    </Tag>
  );
}

const typeOf = (b: Uint8Array) =>
  b[0] === 0xff && b[1] === 0xd8 ? 'image/jpeg' : b[0] === 0x52 && b[1] === 0x49 ? 'image/webp' : 'image/png';
const extOf = (type: string) => (type === 'image/jpeg' ? '.jpg' : type === 'image/webp' ? '.webp' : '.png');

/** Downloads the picture at `url` as a file named `base` plus its extension. */
export async function downloadPicture(url: string, base: string): Promise<void> {
  const bytes = await downloadFile(url);
  const type = typeOf(bytes);
  saveBlob(new Blob([bytes as BlobPart], { type }), base + extOf(type));
}

export const TEXT_GUIDE = [
  '# 文生图 操作指南',
  '## 一、简要功能特点',
  '- 用文字描述生成图片，可选参考图引导效果',
  '- 八种艺术风格与五种常用尺寸',
  '- 当前为演示页面：结果为示例图片，不消耗翎币',
  '',
  '## 二、最少数操作步骤及效果',
  '- 1. 在「正面提示词」中描述想要的画面',
  '- 2. 选择风格与尺寸',
  '- 3. 点击「生成图片」，约 3 秒后显示结果',
  '',
  '## 三、详细控制参数说明',
  '- 参考图阵列：最多 10 张，可设置类型（风格、产品、构图），可从下方图库右键「发送到参考图」',
  '- 负面提示词：描述不想要的内容',
  '- 风格强度：0-100%',
  '- 保存到作品库：保存到作品库「其它」分类；下载：把结果下载到本机',
].join('\n');

export const IMAGE_GUIDE = [
  '# 图生图 操作指南',
  '## 功能概述',
  '基于原图与参考图强化图片效果。当前为演示页面：结果为示例图片，不消耗翎币。',
  '',
  '## 简要步骤',
  '- 1. 上传原图',
  '- 2. 可选：添加参考图并点击选择一张',
  '- 3. 选择强化类型与预设风格',
  '- 4. 点击「强化生成」，约 3 秒后显示结果',
  '',
  '## 详细参数说明',
  '- 强化类型：画质增强、风格迁移、局部重绘、画面扩展',
  '- 预设风格：无、vivid增强、自然、动漫、胶片、人像优化',
  '- 参考强度：0-100%',
  '- 保存到作品库：保存到作品库「其它」分类',
].join('\n');
