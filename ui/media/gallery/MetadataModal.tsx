// The metadata dialog of a gallery record: the generation settings a saved picture carries (its PNG text
// chunks, or the local record of a picture saved without them). Every value is shown as text.
import { useEffect, useState } from 'react';
import { Empty, Modal, Spin, Typography } from 'antd';
import { isDesktopShell } from '@core/host';
import { readImageMetadata, toPngMetadata, type PngMetadata } from '@core/image/metadataStore';
import { readPngTextChunks } from '@core/shop/projectFs';
import { resolveProjectFileLocation } from '../fileSystem/fileLocation';
import type { GalleryItem } from '../fileSystem/listImages';
import { readPngMetadata } from '../fileSystem/pngText';
import { readPngMetadataOnService } from './api';
import { fileOfRecord } from './galleryActions';
import { recordUrl } from './galleryContextMenu';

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

const hasAny = (m: PngMetadata | null | undefined) =>
  !!m && Object.values(m).some((v) => v !== undefined && v !== null && String(v) !== '');
const text = (v: unknown) =>
  v === undefined || v === null ? '' : typeof v === 'object' ? JSON.stringify(v) : String(v);

/** The record's metadata, first success wins: the local record, the file's own chunks, the service (browser only). */
export async function loadRecordMetadata(image: GalleryItem, rootPath: string): Promise<PngMetadata | null> {
  const file = fileOfRecord(image);
  const keys = [
    image.localPath,
    resolveProjectFileLocation(rootPath, image),
    `${file.category}/${file.name}`,
  ];
  for (const key of keys) {
    if (!key) continue;
    const stored = readImageMetadata(key);
    if (stored && hasAny(toPngMetadata(stored))) return toPngMetadata(stored);
  }
  try {
    // The chunks only: a large picture's data is not read for its settings.
    const bytes = await readPngTextChunks(
      image.tab === 'other' ? image.category : rootPath,
      image.tab === 'other' ? (image.subPath ?? '') : file.category,
      file.name,
    );
    if (bytes.length > 8 && bytes[0] === 137 && bytes[1] === 80) {
      const fromFile = readPngMetadata(bytes);
      if (hasAny(fromFile)) return fromFile;
    }
  } catch (e) {
    console.warn('[MetadataModal] 本地直读 PNG 元数据失败，降级后端读取:', e);
  }
  // The service cannot read the desktop's disk: asking it to open a local path is left out in the host.
  if (isDesktopShell()) return null;
  const reply = await readPngMetadataOnService(rootPath, file.category, file.name);
  return reply?.success && hasAny(reply.data) ? (reply.data as PngMetadata) : null;
}

export interface MetadataModalProps {
  visible: boolean;
  image: GalleryItem | null;
  rootPath: string;
  onCancel: () => void;
}

export function MetadataModal({ visible, image, rootPath, onCancel }: MetadataModalProps) {
  const [read, setRead] = useState<{
    image: GalleryItem | null;
    metadata: PngMetadata | null;
    picture: string;
  }>({
    image: null,
    metadata: null,
    picture: '',
  });
  useEffect(() => {
    if (!visible || !image) return;
    let live = true;
    Promise.all([
      recordUrl(image),
      loadRecordMetadata(image, rootPath).catch((e) => {
        console.warn('[MetadataModal] 读取元数据失败:', e);
        return null;
      }),
    ]).then(([picture, metadata]) => live && setRead({ image, metadata, picture }));
    return () => {
      live = false;
    };
  }, [visible, image, rootPath]);
  const loading = read.image !== image;
  const metadata = loading ? null : read.metadata;
  const picture = loading ? '' : read.picture;

  const extras = metadata
    ? Object.entries(metadata).filter(([k, v]) => !SHOWN_APART.has(k) && text(v) !== '')
    : [];
  return (
    <Modal
      open={visible}
      title={image?.name || '图片元数据'}
      width={600}
      footer={null}
      onCancel={onCancel}
      destroyOnHidden
    >
      <Spin spinning={loading}>
        <div data-testid="metadata-modal" style={{ minHeight: 120 }}>
          {picture && (
            <img
              src={picture}
              alt=""
              style={{ maxWidth: 200, maxHeight: 200, display: 'block', marginBottom: 12 }}
            />
          )}
          {!loading && !hasAny(metadata) && (
            <Empty
              description={
                <>
                  <div>该图片不包含元数据</div>
                  <div style={{ color: '#999' }}>仅通过本系统生成的 PNG 图片包含绘图元数据</div>
                </>
              }
            />
          )}
          {hasAny(metadata) && metadata && (
            <div style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
              {text(metadata.prompt) && (
                <section>
                  <Typography.Text strong>正向提示词</Typography.Text>
                  <div
                    data-testid="metadata-prompt"
                    style={{ whiteSpace: 'pre-wrap', wordBreak: 'break-word' }}
                  >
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
          )}
        </div>
      </Spin>
    </Modal>
  );
}
