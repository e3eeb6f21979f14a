// The drawing engine's right column: the prompt, the task list, the chosen entry's pictures and what can be
// done with them (send to the works or materials, copy, post-process, edit), the edit and post-process
// cards and the last error.
import type { ReactNode } from 'react';
import { Alert, Badge, Button, Card, Select, Space, Spin, Tag, Tooltip } from 'antd';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { DrawingPostProcess } from '../postProcessEditor/DrawingPostProcess';
import { PromptArea } from './PromptArea';
import { PAGE_KEY, type DrawingEngineTask } from './engineModel';
import type { EngineController } from './useDrawingEngine';

const WORK_TARGETS = ['服装', '家居', '家电', '3C', '母婴', '其它'];
const MATERIAL_TARGETS = ['模特', '白底图', '背景素材', '主体素材'];

const statusTag = (e: DrawingEngineTask) =>
  e.status === 'success' ? (
    <Tag color="green">已完成</Tag>
  ) : e.status === 'failed' ? (
    <Tooltip title={e.error}>
      <Tag color="red">
        {'失败: ' + (e.error ? (e.error.length > 50 ? e.error.slice(0, 50) + '...' : e.error) : '未知错误')}
      </Tag>
    </Tooltip>
  ) : e.status === 'running' ? (
    <Tag color="blue">
      <Spin size="small" /> 生成中
    </Tag>
  ) : (
    <Tag>排队中</Tag>
  );

/** A small card of the preview column whose corner button puts it away. */
function ClosableCard({
  title,
  closeText,
  onClose,
  children,
}: {
  title: string;
  closeText: string;
  onClose(): void;
  children: ReactNode;
}) {
  return (
    <Card
      size="small"
      title={title}
      extra={
        <Button size="small" onClick={onClose}>
          {closeText}
        </Button>
      }
    >
      {children}
    </Card>
  );
}

export function PreviewPanel({ c }: { c: EngineController }) {
  return (
    <Space direction="vertical" style={{ width: '100%' }}>
      <PromptArea c={c} />
      <Card size="small" title="任务列表">
        {c.gallery.slice(0, 8).map((e) => (
          <Tag
            key={e.id}
            color={e.status === 'success' ? 'green' : e.status === 'failed' ? 'red' : 'blue'}
            style={{ cursor: 'pointer' }}
            onClick={() => c.setPreviewTaskId(e.id)}
          >
            {e.title.slice(0, 12)}
          </Tag>
        ))}
        {c.gallery.length > 8 && <Tag>{'+' + (c.gallery.length - 8) + ' 更多'}</Tag>}
      </Card>
      <Card size="small" data-testid="de-preview">
        {!c.preview ? (
          <div style={{ color: '#999' }}>暂无生成结果</div>
        ) : (
          <div>
            <Space>
              {statusTag(c.preview)}
              <span>{c.preview.width + '×' + c.preview.height}</span>
              {c.preview.images.length > 1 && (
                <>
                  <Button size="small" onClick={() => c.setPreviewMode('single')}>
                    单图
                  </Button>
                  <Button size="small" onClick={() => c.setPreviewMode('grid')}>
                    阵列
                  </Button>
                </>
              )}
            </Space>
            {(c.preview.status === 'pending' || c.preview.status === 'running') &&
              c.preview.images.length === 0 && <div>AI 正在生成中...</div>}
            {c.preview.images.length === 0 ? (
              <div>
                {c.preview.title}{' '}
                <span style={{ color: '#999' }}>
                  {c.preview.model + ' · ' + c.preview.width + '×' + c.preview.height}
                </span>
              </div>
            ) : c.previewMode === 'single' ? (
              <div style={{ textAlign: 'center' }}>
                <img
                  src={c.preview.images[c.previewImageIndex] ?? c.preview.images[0]}
                  alt=""
                  style={{ maxWidth: '100%', maxHeight: 420 }}
                />
                <div>
                  <Button size="small" type="link" onClick={() => c.setPreviewMode('grid')}>
                    点击返回阵列
                  </Button>
                  <Button
                    size="small"
                    onClick={() => c.setMaxView(c.preview.images[c.previewImageIndex] ?? c.preview.images[0])}
                  >
                    最大化
                  </Button>
                </div>
              </div>
            ) : (
              <div
                style={{
                  display: 'grid',
                  gridTemplateColumns: c.preview.images.length > 1 ? '1fr 1fr' : '1fr',
                  gap: 6,
                }}
                data-testid="de-images"
              >
                {c.preview.images.map((u, i) => (
                  <div key={u + i} style={{ position: 'relative' }}>
                    <img
                      src={u}
                      alt=""
                      style={{ width: '100%', cursor: 'pointer' }}
                      onClick={() => {
                        c.setPreviewImageIndex(i);
                        c.setPreviewMode('single');
                      }}
                      onContextMenu={(e) => {
                        e.preventDefault();
                        c.addRef(u, 'style');
                        c.message.success('已添加到参考图');
                      }}
                    />
                    <Badge count={'#' + (i + 1)} style={{ position: 'absolute', left: 4, top: 4 }} />
                  </div>
                ))}
              </div>
            )}
            {c.preview.images.length > 0 && (
              <Space wrap style={{ marginTop: 8 }}>
                <Select
                  placeholder="发送到作品库"
                  style={{ width: 140 }}
                  options={WORK_TARGETS.map((c) => ({ value: c, label: c }))}
                  onChange={(c) => void c.sendToWorks(c)}
                />
                <Select
                  placeholder="发送到素材库"
                  style={{ width: 140 }}
                  options={MATERIAL_TARGETS.map((c) => ({ value: c, label: c }))}
                  onChange={(c) => void c.sendToMaterials(c)}
                />
                <Button
                  onClick={() => {
                    void navigator.clipboard?.writeText(c.preview.images[0]);
                    c.message.success('已复制链接');
                  }}
                >
                  复制链接
                </Button>
                <Button
                  onClick={() => c.setPostImage(c.preview.images[c.previewImageIndex] ?? c.preview.images[0])}
                >
                  后期处理
                </Button>
                <Button
                  onClick={() => {
                    const u = c.preview.images[c.previewImageIndex] ?? c.preview.images[0];
                    c.setEditImage(u);
                    c.addRef(u, 'style');
                    c.message.success('已加载到编辑区');
                  }}
                >
                  编辑图片
                </Button>
              </Space>
            )}
          </div>
        )}
      </Card>
      {c.editImage && (
        <ClosableCard title="编辑图片" closeText="清除" onClose={() => c.setEditImage('')}>
          <Tag>原图</Tag>
          <img src={c.editImage} alt="" style={{ maxWidth: '100%', maxHeight: 240 }} />
          <Button onClick={() => void c.saveEdit()}>保存编辑</Button>
        </ClosableCard>
      )}
      {c.postImage && (
        <ClosableCard title="后期处理" closeText="关闭" onClose={() => c.setPostImage('')}>
          <DrawingPostProcess
            imageUrl={c.postImage}
            projectRootPath={c.root}
            onImageChange={async (url) => {
              c.setPostImage(await normalizeToPersistableUrl(url, null, c.root, PAGE_KEY));
              c.setGalleryKey((k) => k + 1);
            }}
          />
        </ClosableCard>
      )}
      {c.bottomError && (
        <Alert
          type="error"
          message="❌ 错误"
          description={c.bottomError}
          closable
          closeText="点击关闭"
          onClose={() => c.setBottomError('')}
        />
      )}
    </Space>
  );
}
