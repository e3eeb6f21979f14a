// The drawing engine's right column: the prompt, the task list, the chosen entry's pictures and what can be
// done with them (send to the works or materials, copy, post-process, edit), the edit and post-process
// cards and the last error.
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

export function PreviewPanel({ c }: { c: EngineController }) {
  const {
    gallery,
    setPreviewTaskId,
    previewMode,
    setPreviewMode,
    previewImageIndex,
    setPreviewImageIndex,
    editImage,
    setEditImage,
    postImage,
    setPostImage,
    bottomError,
    setBottomError,
    setMaxView,
    setGalleryKey,
    message,
    root,
    saveEdit,
    addRef,
    preview,
    sendToWorks,
    sendToMaterials,
  } = c;
  return (
    <Space direction="vertical" style={{ width: '100%' }}>
      <PromptArea c={c} />
      <Card size="small" title="任务列表">
        {gallery.slice(0, 8).map((e) => (
          <Tag
            key={e.id}
            color={e.status === 'success' ? 'green' : e.status === 'failed' ? 'red' : 'blue'}
            style={{ cursor: 'pointer' }}
            onClick={() => setPreviewTaskId(e.id)}
          >
            {e.title.slice(0, 12)}
          </Tag>
        ))}
        {gallery.length > 8 && <Tag>{'+' + (gallery.length - 8) + ' 更多'}</Tag>}
      </Card>
      <Card size="small" data-testid="de-preview">
        {!preview ? (
          <div style={{ color: '#999' }}>暂无生成结果</div>
        ) : (
          <div>
            <Space>
              {statusTag(preview)}
              <span>{preview.width + '×' + preview.height}</span>
              {preview.images.length > 1 && (
                <>
                  <Button size="small" onClick={() => setPreviewMode('single')}>
                    单图
                  </Button>
                  <Button size="small" onClick={() => setPreviewMode('grid')}>
                    阵列
                  </Button>
                </>
              )}
            </Space>
            {(preview.status === 'pending' || preview.status === 'running') &&
              preview.images.length === 0 && <div>AI 正在生成中...</div>}
            {preview.images.length === 0 ? (
              <div>
                {preview.title}{' '}
                <span style={{ color: '#999' }}>
                  {preview.model + ' · ' + preview.width + '×' + preview.height}
                </span>
              </div>
            ) : previewMode === 'single' ? (
              <div style={{ textAlign: 'center' }}>
                <img
                  src={preview.images[previewImageIndex] ?? preview.images[0]}
                  alt=""
                  style={{ maxWidth: '100%', maxHeight: 420 }}
                />
                <div>
                  <Button size="small" type="link" onClick={() => setPreviewMode('grid')}>
                    点击返回阵列
                  </Button>
                  <Button
                    size="small"
                    onClick={() => setMaxView(preview.images[previewImageIndex] ?? preview.images[0])}
                  >
                    最大化
                  </Button>
                </div>
              </div>
            ) : (
              <div
                style={{
                  display: 'grid',
                  gridTemplateColumns: preview.images.length > 1 ? '1fr 1fr' : '1fr',
                  gap: 6,
                }}
                data-testid="de-images"
              >
                {preview.images.map((u, i) => (
                  <div key={u + i} style={{ position: 'relative' }}>
                    <img
                      src={u}
                      alt=""
                      style={{ width: '100%', cursor: 'pointer' }}
                      onClick={() => {
                        setPreviewImageIndex(i);
                        setPreviewMode('single');
                      }}
                      onContextMenu={(e) => {
                        e.preventDefault();
                        addRef(u, 'style');
                        message.success('已添加到参考图');
                      }}
                    />
                    <Badge count={'#' + (i + 1)} style={{ position: 'absolute', left: 4, top: 4 }} />
                  </div>
                ))}
              </div>
            )}
            {preview.images.length > 0 && (
              <Space wrap style={{ marginTop: 8 }}>
                <Select
                  placeholder="发送到作品库"
                  style={{ width: 140 }}
                  options={WORK_TARGETS.map((c) => ({ value: c, label: c }))}
                  onChange={(c) => void sendToWorks(c)}
                />
                <Select
                  placeholder="发送到素材库"
                  style={{ width: 140 }}
                  options={MATERIAL_TARGETS.map((c) => ({ value: c, label: c }))}
                  onChange={(c) => void sendToMaterials(c)}
                />
                <Button
                  onClick={() => {
                    void navigator.clipboard?.writeText(preview.images[0]);
                    message.success('已复制链接');
                  }}
                >
                  复制链接
                </Button>
                <Button onClick={() => setPostImage(preview.images[previewImageIndex] ?? preview.images[0])}>
                  后期处理
                </Button>
                <Button
                  onClick={() => {
                    const u = preview.images[previewImageIndex] ?? preview.images[0];
                    setEditImage(u);
                    addRef(u, 'style');
                    message.success('已加载到编辑区');
                  }}
                >
                  编辑图片
                </Button>
              </Space>
            )}
          </div>
        )}
      </Card>
      {editImage && (
        <Card
          size="small"
          title="编辑图片"
          extra={
            <Button size="small" onClick={() => setEditImage('')}>
              清除
            </Button>
          }
        >
          <Tag>原图</Tag>
          <img src={editImage} alt="" style={{ maxWidth: '100%', maxHeight: 240 }} />
          <Button onClick={() => void saveEdit()}>保存编辑</Button>
        </Card>
      )}
      {postImage && (
        <Card
          size="small"
          title="后期处理"
          extra={
            <Button size="small" onClick={() => setPostImage('')}>
              关闭
            </Button>
          }
        >
          <DrawingPostProcess
            imageUrl={postImage}
            projectRootPath={root}
            onImageChange={async (url) => {
              setPostImage(await normalizeToPersistableUrl(url, null, root, PAGE_KEY));
              setGalleryKey((k) => k + 1);
            }}
          />
        </Card>
      )}
      {bottomError && (
        <Alert
          type="error"
          message="❌ 错误"
          description={bottomError}
          closable
          closeText="点击关闭"
          onClose={() => setBottomError('')}
        />
      )}
    </Space>
  );
}
