// The metadata dialog of a gallery record: the generation settings a saved picture carries (its PNG text
// chunks, or the local record of a picture saved without them). Every value is shown as text.
import { Empty, Modal, Spin, Typography } from 'antd';
import type { PngMetadata } from '@core/image/metadataStore';
import type { GalleryItem } from '../fileSystem/listImages';
import { hasAny, useMetadataModal } from './useMetadataModal';

export const EXTENSION_LABELS: Readonly<Record<string, string>> = {
  taskType: '任务类型',
  aspect_ratio: '比例',
  resolution: '分辨率',
  ref_images: '参考图数量',
  created_at: '生成时间',
  ageKey: '年龄段标识',
  ageLabel: '年龄段',
  gender: '性别',
  market: '市场定位',
  region: '地区',
  skin: '肤色',
  body: '身材',
  pose: '姿态',
  photographyStyle: '摄影风格',
  lighting: '光线',
  lens: '镜头',
  depth: '景深',
  referenceMode: '参考图模式',
};

const GRID: Array<[string, string]> = [
  ['model', '模型'],
  ['size', '尺寸'],
  ['steps', '步数'],
  ['seed', '种子'],
  ['cfg_scale', 'CFG'],
  ['sampler', '采样器'],
  ['software', '软件'],
];
const SHOWN_APART = new Set(['prompt', 'negative_prompt', 'description', ...GRID.map(([k]) => k)]);

const text = (v: unknown) =>
  v === undefined || v === null ? '' : typeof v === 'object' ? JSON.stringify(v) : String(v);

export { loadRecordMetadata } from './useMetadataModal';

export interface MetadataModalProps {
  visible: boolean;
  image: GalleryItem | null;
  rootPath: string;
  onCancel: () => void;
}

export function MetadataModal({ visible, image, rootPath, onCancel }: MetadataModalProps) {
  const m = useMetadataModal(visible, image, rootPath);
  return (
    <Modal
      open={visible}
      title={image?.name || '图片元数据'}
      width={600}
      footer={null}
      onCancel={onCancel}
      destroyOnHidden
    >
      <Spin spinning={m.loading}>
        <div data-testid="metadata-modal" style={{ minHeight: 120 }}>
          {m.picture && (
            <img
              src={m.picture}
              alt=""
              style={{ maxWidth: 200, maxHeight: 200, display: 'block', marginBottom: 12 }}
            />
          )}
          {!m.loading && !hasAny(m.metadata) && (
            <Empty
              description={
                <>
                  <div>该图片不包含元数据</div>
                  <div style={{ color: '#999' }}>仅通过本系统生成的 PNG 图片包含绘图元数据</div>
                </>
              }
            />
          )}
          {hasAny(m.metadata) && m.metadata && <MetadataFields metadata={m.metadata} />}
        </div>
      </Spin>
    </Modal>
  );
}

/** The settings of a record: the prompts, the grid of common values, the description and the rest. */
function MetadataFields({ metadata }: { metadata: PngMetadata }) {
  const extras = Object.entries(metadata).filter(([k, v]) => !SHOWN_APART.has(k) && text(v) !== '');
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
      {text(metadata.prompt) && (
        <section>
          <Typography.Text strong>正向提示词</Typography.Text>
          <div data-testid="metadata-prompt" style={{ whiteSpace: 'pre-wrap', wordBreak: 'break-word' }}>
            {text(metadata.prompt)}
          </div>
        </section>
      )}
      {text(metadata.negative_prompt) && (
        <section>
          <Typography.Text strong>负面提示词</Typography.Text>
          <div style={{ whiteSpace: 'pre-wrap', wordBreak: 'break-word' }}>
            {text(metadata.negative_prompt)}
          </div>
        </section>
      )}
      <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: '4px 16px' }}>
        {GRID.filter(([k]) => text(metadata[k]) !== '').map(([k, label]) => (
          <div key={k}>
            <Typography.Text type="secondary">{label}：</Typography.Text>
            {text(metadata[k])}
          </div>
        ))}
      </div>
      {text(metadata.description) && (
        <section>
          <Typography.Text strong>描述</Typography.Text>
          <div style={{ whiteSpace: 'pre-wrap' }}>{text(metadata.description)}</div>
        </section>
      )}
      {extras.length > 0 && (
        <section>
          <Typography.Text strong>扩展参数</Typography.Text>
          {extras.map(([k, v]) => (
            <div key={k} style={{ whiteSpace: 'pre-wrap', wordBreak: 'break-word' }}>
              <Typography.Text type="secondary">{EXTENSION_LABELS[k] ?? k}：</Typography.Text>
              {text(v)}
            </div>
          ))}
        </section>
      )}
    </div>
  );
}
