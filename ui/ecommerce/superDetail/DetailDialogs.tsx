// The super detail page's dialogs: a picture at full size, a result's preview with its versions or video,
// the prompt editor that regenerates, a saved picture's metadata, and the service's saved sets.
import { Empty, Input, List, Modal, Spin, Tag } from 'antd';
import { formatDate, ZH_DATE_TIME } from '@core/app/dates';
import { isPlainObject } from '@core/app/plainObject';
import type { PngMetadata } from '@media/fileSystem';
import { VersionButtons } from '../sets/kit/VersionPicks';
import type { SavedSet } from './api';
import type { SuitePosition } from './SetGrid';
import type { SavedSetsState } from './useSavedSets';
import type { useResultActions } from './useResultActions';

const productTypeOf = (s: SavedSet) => (isPlainObject(s.params) ? s.params.productType : undefined);

export interface DetailDialogsProps {
  dialogs: ReturnType<typeof useResultActions>['dialogs'];
  positions: SuitePosition[];
  displayUrls: Record<string, string>;
  patchPosition: (id: string, fn: (p: SuitePosition) => SuitePosition) => void;
  onRegenerate: (p: SuitePosition, prompt: string) => void;
  history: SavedSetsState;
  onLoadHistory: (set: SavedSet) => void;
  onCloseHistory: () => void;
}

export function DetailDialogs(props: DetailDialogsProps) {
  const { dialogs: d, positions, displayUrls, history: h } = props;
  const { preview } = d;
  const shownPreview = preview ? positions.find((p) => p.positionId === preview.id) : undefined;
  const previewUrl = shownPreview
    ? displayUrls[`${shownPreview.positionId}-${preview!.version}`] ||
      shownPreview.versions[preview!.version]?.url ||
      ''
    : '';
  return (
    <>
      <Modal open={!!d.fullView} width="80%" footer={null} onCancel={() => d.setFullView('')}>
        {d.fullView ? <img src={d.fullView} alt="" style={{ width: '100%' }} /> : null}
      </Modal>
      <Modal
        title={shownPreview?.positionLabel}
        open={!!shownPreview}
        width={900}
        footer={null}
        onCancel={() => d.setPreview(null)}
      >
        {shownPreview?.isVideoMode && shownPreview.videoUrl ? (
          <video src={shownPreview.videoUrl} controls style={{ width: '100%' }} />
        ) : (
          <img
            src={previewUrl}
            alt=""
            style={{ width: '100%' }}
            onError={(e) => {
              (e.target as HTMLImageElement).src =
                'data:image/svg+xml;utf8,<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200"><rect width="200" height="200" fill="%23ddd"/></svg>';
            }}
          />
        )}
        {shownPreview ? (
          <VersionButtons
            count={shownPreview.versions.length}
            shown={preview!.version}
            onSelect={(i) => {
              d.setPreview({ id: shownPreview.positionId, version: i });
              props.patchPosition(shownPreview.positionId, (x) => ({ ...x, currentVersion: i }));
            }}
          />
        ) : null}
      </Modal>
      <Modal
        title="编辑提示词 - 重新生成"
        open={!!d.editing}
        width={600}
        okText="重新生成"
        cancelText="取消"
        onCancel={() => d.setEditing(null)}
        onOk={() => {
          const e = d.editing;
          if (!e || !e.text.trim()) return;
          d.setEditing(null);
          props.onRegenerate(e.p, e.text.trim());
        }}
      >
        <div>当前位置：{d.editing?.p.positionLabel} | 原提示词来自 PNG 元数据</div>
        <Input.TextArea
          data-testid="edit-prompt"
          rows={8}
          placeholder="输入新的提示词..."
          value={d.editing?.text ?? ''}
          onChange={(ev) => d.setEditing((e) => (e ? { ...e, text: ev.target.value } : e))}
        />
      </Modal>
      <Modal
        title={d.meta?.p.positionLabel ? '元数据 - ' + d.meta.p.positionLabel : '图片元数据'}
        open={!!d.meta}
        width={600}
        footer={null}
        onCancel={() => d.setMeta(null)}
      >
        <MetadataView data={d.meta?.data ?? null} />
      </Modal>
      <Modal title="加载历史套图" open={h.open} width={600} footer={null} onCancel={props.onCloseHistory}>
        {h.loading ? (
          <Spin />
        ) : h.sets.length === 0 ? (
          <Empty description="暂无已保存的套图" />
        ) : (
          <List
            dataSource={h.sets}
            renderItem={(s) => (
              <List.Item
                actions={[
                  <a key="load" onClick={() => props.onLoadHistory(s)}>
                    加载
                  </a>,
                ]}
              >
                <List.Item.Meta
                  title={s.productName || '未命名'}
                  description={
                    <span>
                      #{s.taskNo ? String(s.taskNo).slice(-8) : '--'} {formatDate(s.createdAt, ZH_DATE_TIME)}{' '}
                      {productTypeOf(s) ? <Tag>{String(productTypeOf(s))}</Tag> : null}
                    </span>
                  }
                />
              </List.Item>
            )}
          />
        )}
      </Modal>
    </>
  );
}

const KNOWN = [
  'prompt',
  'negative_prompt',
  'model',
  'size',
  'steps',
  'seed',
  'cfg_scale',
  'sampler',
  'software',
  'description',
];

export function MetadataView({ data }: { data: PngMetadata | null }) {
  const m = (data ?? {}) as Record<string, unknown>;
  if (!data || Object.keys(m).length === 0)
    return (
      <div>
        <div>该图片不包含元数据</div>
        <div style={{ color: '#888' }}>仅通过本系统生成的 PNG 图片包含绘图元数据</div>
      </div>
    );
  const show = (v: unknown) => (v === undefined || v === null ? '' : String(v));
  return (
    <div data-testid="metadata">
      <div>正向提示词</div>
      <pre style={{ whiteSpace: 'pre-wrap', maxHeight: 200, overflow: 'auto' }}>{show(m.prompt)}</pre>
      <div>负面提示词</div>
      <pre style={{ whiteSpace: 'pre-wrap' }}>{show(m.negative_prompt)}</pre>
      <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 4 }}>
        {(
          [
            ['模型', 'model'],
            ['尺寸', 'size'],
            ['步数', 'steps'],
            ['种子', 'seed'],
            ['CFG', 'cfg_scale'],
            ['采样器', 'sampler'],
          ] as const
        ).map(([label, k]) => (
          <div key={k}>
            {label}: {show(m[k])}
          </div>
        ))}
      </div>
      {Object.keys(m)
        .filter((k) => !KNOWN.includes(k))
        .map((k) => (
          <div key={k}>
            {k}: {show(m[k])}
          </div>
        ))}
    </div>
  );
}
