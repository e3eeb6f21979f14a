// The product-video page "商品视频": inputs and settings on the left; works, the storyboard table and the
// audio settings in the middle; the shop's gallery panel and the half-finished products panel on the right.
import { Suspense, lazy, useEffect, useRef, useState, type DragEvent, type ReactNode } from 'react';
import {
  Alert,
  App as AntApp,
  Button,
  Card,
  Checkbox,
  Collapse,
  Dropdown,
  Input,
  InputNumber,
  Modal,
  Radio,
  Select,
  Space,
  Switch,
  Tooltip,
  Typography,
} from 'antd';
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { isDesktopShell } from '@core/host';
import { dataUrlToBytes, fileToPngDataUrl } from '@core/image/imageExif';
import { STAGING_MAX_EDGE } from '@core/shop/stagingImageStore';
import { useStore } from '@core/session/store';
import { ModelSelect } from '@kit/controls';
import {
  ALL_VIDEO_DURATIONS,
  ALL_VIDEO_RATIOS,
  ALL_VIDEO_RESOLUTIONS,
  DIRECTOR_SETTINGS,
  TTS_EMOTIONS,
  TTS_VOICES,
  VIDEO_DIRECTIONS,
  VIDEO_GALLERY_DIR,
} from '../storyboard';
import { MassGalleryPanel } from './MassGalleryPanel';
import type { PageShot, VideoPageTask } from './pageTypes';
import { HELP_TEXT } from './helpText';
import { useProductVideoPage, type ProductVideoController } from './useProductVideoPage';
import { setPv } from './productVideoStore';
import { HiddenFileInput } from '@kit/controls/HiddenFileInput';

const GalleryPanel = lazy(async () => ({
  default: (await import('@media/gallery/GlobalGalleryPanel')).GlobalGalleryPanel,
}));

const DIRECTOR_CAPTIONS = [
  '情节细粒度',
  '镜头数量',
  '运镜强度',
  '光照风格',
  '节奏风格',
  '场景复杂度',
  '音频策略',
];

const GALLERY_SNAPSHOT_TYPE = 'application/x-gallery-source-snapshot';

/** Resolves once the page has drawn its next frame (or after 100 ms: a hidden window draws none). */
const afterNextPaint = () =>
  new Promise<void>((resolve) => {
    const done = () => setTimeout(resolve, 0);
    const timer = setTimeout(done, 100);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      done();
    });
  });

/** The replace and remove buttons on a picked image or video tile. */
function TileActions(props: { titles?: [string, string]; onReplace: () => void; onRemove: () => void }) {
  return (
    <>
      <Button
        size="small"
        title={props.titles?.[0]}
        style={{ position: 'absolute', left: 0, bottom: 0 }}
        onClick={props.onReplace}
      >
        换
      </Button>
      <Button
        size="small"
        danger
        title={props.titles?.[1]}
        style={{ position: 'absolute', right: 0, top: 0 }}
        onClick={props.onRemove}
      >
        ×
      </Button>
    </>
  );
}

/** A picked picture or video shown large. */
function PreviewModal(props: { open: boolean; onClose: () => void; children: ReactNode }) {
  return (
    <Modal open={props.open} footer={null} onCancel={props.onClose} width="70%">
      {props.children}
    </Modal>
  );
}

function PictureGrid(props: {
  title: string;
  urls: string[];
  onAdd: (url: string, blob: Blob) => Promise<void> | void;
  onReplace: (i: number, url: string, blob: Blob) => Promise<void> | void;
  onRemove: (i: number) => void;
  testId: string;
}) {
  const input = useRef<HTMLInputElement>(null);
  const [replacing, setReplacing] = useState<number | null>(null);
  const [large, setLarge] = useState('');
  // A large photo takes seconds to decode and stage: the card says so meanwhile. The decoding holds the
  // page's thread, so it starts only once the sign has been drawn.
  const [busy, setBusy] = useState(0);
  const take = async (file: File | undefined) => {
    if (!file || !file.type.startsWith('image/')) return;
    setBusy((n) => n + 1);
    try {
      await afterNextPaint();
      // Converted once, at most at the size the staging keeps, and staged from that picture: a large
      // photo is not encoded at full size only to be scaled down again.
      const url = await fileToPngDataUrl(file, STAGING_MAX_EDGE);
      const png = new Blob([dataUrlToBytes(url) as BlobPart], { type: 'image/png' });
      if (replacing !== null) await props.onReplace(replacing, url, png);
      else await props.onAdd(url, png);
    } finally {
      setBusy((n) => n - 1);
      setReplacing(null);
    }
  };
  return (
    <Card
      size="small"
      title={`${props.title} (${props.urls.length}/4)`}
      extra={busy > 0 ? <span data-testid={`${props.testId}-busy`}>⏳ 图片处理中…</span> : undefined}
      data-testid={props.testId}
    >
      <div
        style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 6 }}
        onDragOver={(e) => e.preventDefault()}
        onDrop={(e) => {
          e.preventDefault();
          void take(e.dataTransfer.files[0]);
        }}
      >
        {props.urls.map((u, i) => (
          <div
            key={`${i}-${u.slice(-24)}`}
            style={{
              position: 'relative',
              aspectRatio: '1',
              border: i === 0 ? '2px solid #1677ff' : '1px solid #ddd',
            }}
          >
            <img
              src={u}
              alt=""
              style={{ width: '100%', height: '100%', objectFit: 'cover' }}
              onClick={() => setLarge(u)}
            />
            <TileActions
              onReplace={() => {
                setReplacing(i);
                input.current?.click();
              }}
              onRemove={() => props.onRemove(i)}
            />
          </div>
        ))}
        {props.urls.length < 4 && (
          <button
            type="button"
            aria-label={`添加${props.title}`}
            style={{
              aspectRatio: '1',
              border: '1px dashed #bbb',
              background: '#fafafa',
              cursor: 'pointer',
              fontSize: 24,
            }}
            onClick={() => {
              setReplacing(null);
              input.current?.click();
            }}
          >
            +
          </button>
        )}
      </div>
      <HiddenFileInput inputRef={input} testId={`${props.testId}-input`} onFile={(file) => void take(file)} />
      <PreviewModal open={!!large} onClose={() => setLarge('')}>
        <img src={large} alt="" style={{ maxWidth: '100%' }} />
      </PreviewModal>
    </Card>
  );
}

function ReferenceVideos({ c }: { c: ProductVideoController }) {
  const input = useRef<HTMLInputElement>(null);
  const [replacing, setReplacing] = useState<number | null>(null);
  const [playing, setPlaying] = useState('');
  return (
    <Card size="small" title={`参考视频 (${c.referenceVideos.length}/3)`} data-testid="reference-videos">
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 6 }}>
        {c.referenceVideos.map((v, i) => (
          <div
            key={v.localPath || v.url}
            style={{ position: 'relative', aspectRatio: '1', border: '1px solid #ddd' }}
          >
            <video
              src={v.url}
              muted
              style={{ width: '100%', height: '100%', objectFit: 'cover' }}
              onClick={() => setPlaying(v.url)}
            />
            {i === 0 && (
              <span
                style={{
                  position: 'absolute',
                  left: 2,
                  top: 2,
                  background: '#1677ff',
                  color: '#fff',
                  fontSize: 10,
                }}
              >
                主
              </span>
            )}
            <TileActions
              titles={['替换此视频', '删除']}
              onReplace={() => {
                setReplacing(i);
                input.current?.click();
              }}
              onRemove={() => c.setReferenceVideos(c.referenceVideos.filter((_, j) => j !== i))}
            />
          </div>
        ))}
        {c.referenceVideos.length < 3 && (
          <button
            type="button"
            aria-label="添加参考视频"
            style={{ aspectRatio: '1', border: '1px dashed #bbb' }}
            onClick={() => input.current?.click()}
          >
            +
          </button>
        )}
      </div>
      <HiddenFileInput
        inputRef={input}
        accept="video/*"
        testId="reference-videos-input"
        onFile={async (file) => {
          if (!file || !file.type.startsWith('video/')) return;
          if (replacing !== null) {
            const keep = c.referenceVideos.filter((_, j) => j !== replacing);
            c.setReferenceVideos(keep);
            setReplacing(null);
          }
          await c.addReferenceVideo(file);
        }}
      />
      <PreviewModal open={!!playing} onClose={() => setPlaying('')}>
        <video src={playing} controls autoPlay style={{ width: '100%' }} />
      </PreviewModal>
    </Card>
  );
}

function ModelCard({ c }: { c: ProductVideoController }) {
  const durationOptions = ALL_VIDEO_DURATIONS.map((d) => ({
    value: d,
    label: `${d}s`,
    disabled: !c.cap.durations.includes(d),
  }));
  return (
    <Card size="small" title="模型与参数">
      <Space direction="vertical" style={{ width: '100%' }}>
        {(
          [
            ['图片分析', c.options.imageAnalysis, c.selectedImageAnalysisModel, 'selectedImageAnalysisModel'],
            ['视频分析', c.options.videoAnalysis, c.selectedVideoAnalysisModel, 'selectedVideoAnalysisModel'],
            ['绘图模型', c.options.drawing, c.selectedDrawingModel, 'selectedDrawingModel'],
            ['视频模型', c.options.video, c.selectedVideoModel, null, 'video-model-select'],
          ] as const
        ).map(([label, options, value, field, testId]) => (
          <Labeled key={label} label={label}>
            <ModelSelect
              style={{ width: '100%' }}
              data-testid={testId}
              options={options}
              value={value || undefined}
              // The video model also fits duration, ratio and resolution to what it accepts.
              onChange={(v) => (field ? c.set({ [field]: v }) : c.syncModelDefaults(v))}
            />
          </Labeled>
        ))}
        {(
          [
            ['克隆 (暂不开放)', c.options.clone, c.selectedCloneModel],
            ['语音', c.options.speech, c.selectedSpeechModel],
            ['音乐', c.options.music, c.selectedMusicModel],
          ] as const
        ).map(([label, opts, value]) => (
          <Labeled key={label} label={label}>
            <Select
              style={{ width: '100%', opacity: 0.6 }}
              disabled
              placeholder="无"
              options={[...opts]}
              value={value || undefined}
            />
          </Labeled>
        ))}
        <Space wrap>
          <Labeled label="时长">
            <Select
              style={{ width: 90 }}
              value={c.duration}
              options={durationOptions}
              onChange={(v) => c.set({ duration: v })}
            />
          </Labeled>
          <Labeled label="比率">
            <Select
              style={{ width: 100 }}
              value={c.ratio}
              options={ALL_VIDEO_RATIOS.map((r) => ({
                value: r,
                label: r,
                disabled: !c.cap.ratios.includes(r),
              }))}
              onChange={(v) => c.set({ ratio: v })}
            />
          </Labeled>
          <Labeled label="尺寸">
            <Select
              style={{ width: 90 }}
              value={c.resolution}
              options={ALL_VIDEO_RESOLUTIONS.map((r) => ({
                value: r,
                label: r,
                disabled: c.cap.resolutions.length > 0 && !c.cap.resolutions.includes(r),
              }))}
              onChange={(v) => c.set({ resolution: v })}
            />
          </Labeled>
        </Space>
        {c.cap.imagePolicy && <div style={{ fontSize: 12, color: '#888' }}>{c.cap.imagePolicy}</div>}
      </Space>
    </Card>
  );
}

function Labeled({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div>
      <div style={{ fontSize: 12, color: '#666' }}>{label}</div>
      {children}
    </div>
  );
}

function TaskCard({ c }: { c: ProductVideoController }) {
  const clone = c.mode === 'video_clone';
  return (
    <Card size="small" title="任务操作">
      <div style={{ fontSize: 12, color: '#666' }}>
        补充提示词(可选)：产品名、核心功能、尺寸、功率等物理参数或场景约定；作为高优先级商品事实注入分镜生成。
      </div>
      <Input.TextArea
        rows={3}
        maxLength={500}
        showCount
        allowClear
        value={c.supplementalHint}
        placeholder="例：产品名 XX牌智能保温杯 | 容量 500ml | 重量 280g | 核心功能 6小时保温/IPX7防水/一键开盖"
        onChange={(e) => c.set({ supplementalHint: e.target.value.slice(0, 500) })}
      />
      {!clone ? (
        <Space direction="vertical" style={{ width: '100%', marginTop: 8 }}>
          <Labeled label="分镜总时长(秒)">
            <InputNumber
              data-testid="total-duration"
              min={4}
              max={120}
              step={1}
              value={Number(c.totalDuration) || 15}
              onChange={(v) => c.set({ totalDuration: String(v ?? 15) })}
            />
          </Labeled>
          <Button
            type="primary"
            block
            loading={c.analyzingProduct}
            disabled={c.images.length === 0}
            onClick={() => void c.handleAnalyzeProduct()}
          >
            生成分镜（{c.productAnalyzeCost}）
          </Button>
          <Collapse
            size="small"
            items={[
              {
                key: 'director',
                label: '高级导演参数',
                children: (
                  <div data-testid="director-settings">
                    <div style={{ fontSize: 12, color: '#888' }}>
                      默认自动匹配视频方向和产品类型；商品保护强度固定为严格。
                    </div>
                    {DIRECTOR_SETTINGS.map((row, i) => (
                      <Labeled key={row.key} label={DIRECTOR_CAPTIONS[i] ?? row.label}>
                        <Select
                          style={{ width: '100%' }}
                          value={(c.productDirectorSettings as any)[row.key]}
                          options={row.options.map((o) => ({ value: o.value, label: o.label }))}
                          onChange={(v) =>
                            c.set({ productDirectorSettings: { ...c.productDirectorSettings, [row.key]: v } })
                          }
                        />
                      </Labeled>
                    ))}
                  </div>
                ),
              },
            ]}
          />
        </Space>
      ) : (
        <Button
          type="primary"
          block
          style={{ marginTop: 8 }}
          loading={c.analyzingClone}
          disabled={c.referenceVideos.length === 0 || c.images.length === 0}
          onClick={() => void c.handleAnalyzeClone()}
        >
          分解成分镜（{c.videoCloneAnalysisCost}）
        </Button>
      )}
    </Card>
  );
}

function LeftColumn({ c }: { c: ProductVideoController }) {
  return (
    <Space direction="vertical" style={{ width: '100%' }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        <h3 style={{ margin: 0 }}>商品视频</h3>
        <Tooltip title="刷新页面">
          <Button
            size="small"
            icon={<ReloadOutlined />}
            aria-label="刷新页面"
            onClick={() => c.handleReset()}
          />
        </Tooltip>
        <Tooltip title="查看帮助">
          <Button
            size="small"
            icon={<QuestionCircleOutlined />}
            aria-label="查看帮助"
            onClick={() => c.set({ helpVisible: true })}
          />
        </Tooltip>
      </div>
      <Radio.Group value={c.mode} optionType="button" onChange={(e) => c.setMode(e.target.value)}>
        <Radio.Button value="reference_image_video">商品图生视频</Radio.Button>
        <Radio.Button value="video_clone">视频复刻</Radio.Button>
      </Radio.Group>
      <PictureGrid
        title="商品主图"
        testId="product-images"
        urls={c.productImages}
        onAdd={(u, b) => c.addStagedProductImage(u, b)}
        onReplace={(i, u, b) => c.replaceStagedProductImage(i, u, b)}
        onRemove={(i) => c.setProductImages(c.productImages.filter((_, j) => j !== i))}
      />
      <PictureGrid
        title="场景/模特/道具参考图"
        testId="ref-images"
        urls={c.refImages}
        onAdd={(u, b) => c.addStagedRefImage(u, b)}
        onReplace={(i, u, b) => c.replaceStagedRefImage(i, u, b)}
        onRemove={(i) => c.setRefImages(c.refImages.filter((_, j) => j !== i))}
      />
      {c.mode === 'video_clone' && <ReferenceVideos c={c} />}
      <ModelCard c={c} />
      {c.mode !== 'video_clone' && (
        <Card size="small" title="视频方向（单选）" data-testid="directions-card">
          <Radio.Group
            value={c.enabledDirections[0]}
            onChange={(e) => c.toggleDirectionEnabled(e.target.value)}
          >
            <Space direction="vertical">
              {VIDEO_DIRECTIONS.map((d) => (
                <Radio key={d.id} value={d.id}>
                  {d.label}
                </Radio>
              ))}
            </Space>
          </Radio.Group>
        </Card>
      )}
      <TaskCard c={c} />
    </Space>
  );
}

function WorkCard({ task, onDelete }: { task: VideoPageTask; onDelete: () => void }) {
  return (
    <Dropdown
      trigger={['contextMenu']}
      menu={{ items: [{ key: 'del', label: '删除此任务', onClick: onDelete }] }}
    >
      <Card size="small" title={task.label} style={{ width: 260 }} data-testid="work-card">
        {task.videoUrl ? (
          <video
            src={task.videoUrl}
            controls
            controlsList="nodownload noplaybackrate noremoteplayback"
            disablePictureInPicture
            style={{ width: '100%' }}
          />
        ) : task.audioUrl ? (
          <audio src={task.audioUrl} controls style={{ width: '100%' }} />
        ) : (
          <div style={{ fontSize: 32, textAlign: 'center' }}>🎬</div>
        )}
        <div>{task.status}</div>
        {task.localPath && (
          <div style={{ fontSize: 12, wordBreak: 'break-all' }}>本地视频: {task.localPath}</div>
        )}
        {task.audioLocalPath && (
          <div style={{ fontSize: 12, wordBreak: 'break-all' }}>本地音频: {task.audioLocalPath}</div>
        )}
        {task.error && <div style={{ color: 'red' }}>{task.error}</div>}
      </Card>
    </Dropdown>
  );
}

function DragBar({ title, onDrag }: { title: string; onDrag: (dy: number) => void }) {
  return (
    <div
      title={title}
      style={{ height: 6, cursor: 'row-resize', background: '#eee', margin: '4px 0' }}
      onMouseDown={(e) => {
        let last = e.clientY;
        const move = (ev: MouseEvent) => {
          onDrag(ev.clientY - last);
          last = ev.clientY;
        };
        const up = () => {
          window.removeEventListener('mousemove', move);
          window.removeEventListener('mouseup', up);
        };
        window.addEventListener('mousemove', move);
        window.addEventListener('mouseup', up);
      }}
    />
  );
}

function PreviewBox({ c, shot }: { c: ProductVideoController; shot: PageShot }) {
  const { message } = AntApp.useApp();
  const imageUrl = c.shotDisplayUrls[shot.id];
  const videoUrl = c.shotDisplayUrls[`${shot.id}:video`];
  const showVideo = !!videoUrl && !(shot.previewMode === 'image' && imageUrl);
  const picker = useRef<HTMLInputElement>(null);
  const [zoom, setZoom] = useState<{ url: string; video: boolean; title: string } | null>(null);
  const onDrop = async (e: DragEvent) => {
    e.preventDefault();
    const snapshot = e.dataTransfer.getData(GALLERY_SNAPSHOT_TYPE);
    try {
      if (snapshot) {
        const file = await c.readGallerySnapshot(JSON.parse(snapshot));
        return void c.handleDropStoryboardImage(shot.id, file);
      }
      const text = e.dataTransfer.getData('text/uri-list') || e.dataTransfer.getData('text/plain');
      if (text && /^(https?:|data:)|\.(png|jpe?g|gif|webp)(\?|$)/i.test(text.trim())) {
        const blob = await (await fetch(text.trim())).blob();
        return void c.handleDropStoryboardImage(shot.id, new File([blob], 'drop.png', { type: blob.type }));
      }
      const file = e.dataTransfer.files[0];
      if (!file) return;
      if (file.type.startsWith('video/')) void c.handleDropStoryboardVideo(shot.id, file);
      else if (file.type.startsWith('image/')) void c.handleDropStoryboardImage(shot.id, file);
    } catch (err) {
      message.error((err as Error)?.message || '替换关键帧失败');
    }
  };
  let body: ReactNode;
  if (shot.status === 'storyboard_generating') body = <div>⏳ 绘制中...</div>;
  else if (shot.status === 'failed' && !imageUrl) body = <div>✕ 失败</div>;
  else if (showVideo)
    body = (
      <video
        src={videoUrl}
        muted
        style={{ width: '100%', height: '100%', objectFit: 'contain' }}
        onError={() => c.updateCloneShot(shot.id, { previewMode: 'image' })}
      />
    );
  else if (imageUrl)
    body = (
      <img
        src={imageUrl}
        alt={shot.title}
        title="点击按原始分辨率预览分镜图"
        style={{ width: '100%', height: '100%', objectFit: 'contain' }}
        onClick={() => setZoom({ url: imageUrl, video: false, title: shot.title })}
      />
    );
  else
    body = (
      <div onClick={() => picker.current?.click()} style={{ cursor: 'pointer', fontSize: 12, color: '#999' }}>
        添加分镜图
        <br />
        或拖放图片/视频
      </div>
    );
  return (
    <div data-testid={`preview-${shot.index}`}>
      <Tooltip title="点击空白框添加分镜图；拖放图片/视频到此框可替换">
        <div
          style={{
            width: 140,
            height: 90,
            border: '1px dashed #ccc',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
          }}
          onDragOver={(e) => e.preventDefault()}
          onDrop={(e) => void onDrop(e)}
        >
          {body}
        </div>
      </Tooltip>
      <Space size={2} wrap>
        <Button
          size="small"
          title={
            showVideo ? (videoUrl ? '更换分镜视频' : '添加分镜视频') : imageUrl ? '更换分镜图' : '添加分镜图'
          }
          onClick={() => picker.current?.click()}
        >
          {showVideo ? '换视频' : imageUrl ? '换' : '添加'}
        </Button>
        {imageUrl && videoUrl && (
          <Button
            size="small"
            title={showVideo ? '当前显示视频，点击切换为图片' : '当前显示图片，点击切换为视频'}
            onClick={() => c.updateCloneShot(shot.id, { previewMode: showVideo ? 'image' : 'video' })}
          >
            ⇄
          </Button>
        )}
        {(imageUrl || videoUrl) && (
          <>
            <Button
              size="small"
              title={showVideo ? '放大播放视频' : '放大查看分镜图'}
              onClick={() =>
                setZoom({ url: showVideo ? videoUrl : imageUrl, video: showVideo, title: shot.title })
              }
            >
              🔍
            </Button>
            <Button
              size="small"
              danger
              title={showVideo ? '删除视频' : '删除图片'}
              onClick={() =>
                showVideo ? c.handleDeleteStoryboardVideo(shot.id) : c.handleDeleteStoryboardImage(shot.id)
              }
            >
              🗑
            </Button>
          </>
        )}
      </Space>
      <HiddenFileInput
        inputRef={picker}
        accept={showVideo ? 'video/*' : 'image/*,video/*'}
        testId={`preview-input-${shot.index}`}
        onFile={(file) => {
          if (!file) return;
          if (file.type.startsWith('video/')) void c.handleDropStoryboardVideo(shot.id, file);
          else void c.handleDropStoryboardImage(shot.id, file);
        }}
      />
      <Modal open={!!zoom} footer={null} title={zoom?.title} onCancel={() => setZoom(null)} width="80%">
        {zoom?.video ? (
          <video src={zoom.url} controls autoPlay style={{ width: '100%' }} />
        ) : zoom ? (
          <img
            src={zoom.url}
            alt=""
            style={{ maxWidth: '100%' }}
            onLoad={(e) => {
              const img = e.currentTarget;
              setZoom((z) =>
                z ? { ...z, title: `${shot.title} · ${img.naturalWidth}×${img.naturalHeight}` } : z,
              );
            }}
          />
        ) : null}
      </Modal>
    </div>
  );
}

function StoryboardTable({ c }: { c: ProductVideoController }) {
  if (c.activeShots.length === 0)
    return <div style={{ color: '#999', padding: 16 }}>请在左侧分析生成分镜</div>;
  return (
    <table style={{ width: '100%', borderCollapse: 'collapse' }} data-testid="storyboard-table">
      <thead>
        <tr>
          {['镜头', '预览', '静态提示词', '动态提示词', '操作'].map((h) => (
            <th key={h} style={{ textAlign: 'left', borderBottom: '1px solid #eee' }}>
              {h}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {c.activeShots.map((shot) => {
          const cap = c.getCapForModel(shot.modelHint || c.selectedVideoModel);
          return (
            <tr
              key={shot.id}
              data-testid={`shot-row-${shot.index}`}
              style={{ verticalAlign: 'top', borderBottom: '1px solid #f3f3f3' }}
            >
              <td>
                <Checkbox
                  checked={shot.selected}
                  onChange={(e) => c.updateCloneShot(shot.id, { selected: e.target.checked })}
                />{' '}
                {shot.index}
                <div style={{ fontSize: 12 }}>{shot.title}</div>
              </td>
              <td>
                <PreviewBox c={c} shot={shot} />
              </td>
              <td>
                <Input.TextArea
                  rows={4}
                  placeholder="静态提示词"
                  value={shot.staticPrompt}
                  onChange={(e) => c.updateCloneShot(shot.id, { staticPrompt: e.target.value })}
                />
              </td>
              <td>
                <Input.TextArea
                  rows={4}
                  placeholder="动态提示词(含TTS+音频)"
                  value={shot.motionPrompt}
                  onChange={(e) => c.updateCloneShot(shot.id, { motionPrompt: e.target.value })}
                />
              </td>
              <td>
                <Space direction="vertical" size={4}>
                  <Select
                    size="small"
                    style={{ width: 100 }}
                    value={String(shot.duration)}
                    options={ALL_VIDEO_DURATIONS.map((d) => ({
                      value: d,
                      label: `${d}s`,
                      disabled: !cap.durations.includes(d),
                    }))}
                    onChange={(v) => c.updateCloneShot(shot.id, { duration: v })}
                  />
                  <ModelSelect
                    size="small"
                    style={{ width: 160 }}
                    options={c.options.video}
                    value={shot.modelHint || c.selectedVideoModel || undefined}
                    onChange={(v) => c.updateCloneShot(shot.id, { modelHint: v })}
                  />
                  <Button
                    size="small"
                    loading={!!c.submittingStoryboard[shot.id]}
                    onClick={() => void c.handleGenerateSingleStoryboard(shot.id)}
                  >
                    绘制分镜（{c.singleStoryboardCost}）
                  </Button>
                  <Button
                    size="small"
                    loading={!!c.submitting[shot.id]}
                    onClick={() => void c.handleSubmit(shot.id)}
                  >
                    {shot.status === 'video_generating'
                      ? '视频生成中…'
                      : shot.status === 'failed' && shot.videoError
                        ? `重试生成视频（${c.shotVideoCostText(shot.id)}）`
                        : `生成视频（${c.shotVideoCostText(shot.id)}）`}
                  </Button>
                  {shot.status === 'failed' && shot.videoError && (
                    <Typography.Text type="danger" data-testid="shot-video-failed">
                      生成失败：{shot.videoError}
                    </Typography.Text>
                  )}
                </Space>
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

function formatTime(t: number) {
  if (!Number.isFinite(t) || t < 0) return '0:00';
  return `${Math.floor(t / 60)}:${String(Math.floor(t % 60)).padStart(2, '0')}`;
}

function AudioPlayer({ src }: { src?: string }) {
  const el = useRef<HTMLAudioElement>(null);
  const [playing, setPlaying] = useState(false);
  const [pos, setPos] = useState(0);
  const [len, setLen] = useState(NaN);
  if (!src) return <span style={{ color: '#999', fontSize: 12 }}>暂无音频</span>;
  const name = decodeURIComponent(src.split('/').pop() ?? '') || 'audio.mp3';
  return (
    <Dropdown
      trigger={['contextMenu']}
      menu={{
        items: [
          {
            key: 'dl',
            label: '下载音频',
            onClick: () => {
              const a = document.createElement('a');
              a.href = src;
              a.download = name;
              a.click();
            },
          },
        ],
      }}
    >
      <span style={{ display: 'inline-flex', alignItems: 'center', gap: 6 }}>
        <audio
          ref={el}
          src={src}
          onTimeUpdate={(e) => setPos(e.currentTarget.currentTime)}
          onLoadedMetadata={(e) => setLen(e.currentTarget.duration)}
          onEnded={() => setPlaying(false)}
        />
        <Button
          size="small"
          onClick={() => {
            if (!el.current) return;
            if (playing) el.current.pause();
            else void el.current.play();
            setPlaying(!playing);
          }}
        >
          {playing ? '⏸' : '▶'}
        </Button>
        <div
          title="点击跳转"
          style={{ width: 80, height: 4, background: '#ddd', cursor: 'pointer' }}
          onClick={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            if (el.current && Number.isFinite(len))
              el.current.currentTime = ((e.clientX - r.left) / r.width) * len;
          }}
        >
          <div
            style={{
              width: `${Number.isFinite(len) && len > 0 ? (pos / len) * 100 : 0}%`,
              height: 4,
              background: '#1677ff',
            }}
          />
        </div>
        <span style={{ fontSize: 12 }}>
          {formatTime(pos)} / {Number.isFinite(len) ? formatTime(len) : '0:00'}
        </span>
      </span>
    </Dropdown>
  );
}

/**
 * One global audio track: whether the composition uses it, its player and the text it is made from. A
 * fragment, so that the section's rows stay its own.
 */
function audioTrack(t: {
  title: string;
  used: boolean;
  onUsed: (used: boolean) => void;
  src?: string;
  placeholder: string;
  text: string;
  onText: (text: string) => void;
}) {
  return (
    <>
      <Space>
        <span>{t.title}</span>
        <Switch checkedChildren="选中" unCheckedChildren="不选" checked={t.used} onChange={t.onUsed} />
        <AudioPlayer src={t.src} />
      </Space>
      <Input.TextArea
        rows={3}
        placeholder={t.placeholder}
        value={t.text}
        onChange={(e) => t.onText(e.target.value)}
      />
    </>
  );
}

function AudioSection({ c }: { c: ProductVideoController }) {
  const d = c.activeDirection;
  const lyrics = (d.musicMode ?? 'inspiration') === 'lyrics';
  const set = c.updateActiveDirection;
  return (
    <Card size="small" title="全局音频" data-testid="global-audio">
      <Space direction="vertical" style={{ width: '100%' }}>
        {audioTrack({
          title: 'TTS语音剧本：',
          used: d.useGlobalTtsInCompose !== false,
          onUsed: (v) => set({ useGlobalTtsInCompose: v }),
          src: c.activeSetAudio ? c.activeSetAudio.narration : d.audioUrl || d.globalAudioUrl,
          placeholder: '跨镜头的完整旁白（分析后自动填充）',
          text: d.globalTtsScript ?? '',
          onText: (text) => set({ globalTtsScript: text }),
        })}
        {audioTrack({
          title: '背景音乐描述：',
          used: d.useGlobalMusicInCompose !== false,
          onUsed: (v) => set({ useGlobalMusicInCompose: v }),
          src: c.activeSetAudio ? c.activeSetAudio.music : d.musicUrl || d.globalMusicUrl,
          placeholder: lyrics
            ? '完整歌词正文（支持 [Verse][Chorus][Bridge] 标签）'
            : '背景音乐风格/情绪（分析后自动填充）',
          text: d.globalMusicDesc ?? '',
          onText: (text) => set({ globalMusicDesc: text }),
        })}
        <span>
          风格情感描述：
          <span style={{ color: '#999', fontSize: 12 }}>
            {lyrics ? 'tags（英文逗号分隔）' : '拼到 description'}
          </span>
        </span>
        <Input.TextArea
          rows={2}
          placeholder={lyrics ? '流行,民谣,旋律,电影感,女声' : '流行、电影感、舒缓'}
          value={d.musicStyleDesc ?? ''}
          onChange={(e) => set({ musicStyleDesc: e.target.value })}
        />
        <Card size="small" title="TTS 参数">
          <Space wrap>
            <Labeled label="音色">
              <Select
                style={{ width: 140 }}
                placeholder="选择音色"
                options={TTS_VOICES}
                value={d.ttsVoiceId}
                onChange={(v) => set({ ttsVoiceId: v })}
              />
            </Labeled>
            <Labeled label="情感">
              <Select
                style={{ width: 120 }}
                placeholder="选择情感"
                options={TTS_EMOTIONS}
                value={d.ttsEmotion}
                onChange={(v) => set({ ttsEmotion: v })}
              />
            </Labeled>
            <Labeled label="语速">
              <InputNumber
                min={0.5}
                max={2}
                step={0.1}
                suffix="×"
                value={d.ttsSpeed ?? 1}
                onChange={(v) => set({ ttsSpeed: v ?? 1 })}
              />
            </Labeled>
            <Labeled label="音调">
              <InputNumber
                min={-12}
                max={12}
                step={1}
                suffix="半音"
                value={d.ttsPitch ?? 0}
                onChange={(v) => set({ ttsPitch: v ?? 0 })}
              />
            </Labeled>
            <Button
              loading={c.generatingTts}
              disabled={!(d.globalTtsScript || d.adCopy) || !c.selectedSpeechModel}
              onClick={() => void c.handleGenerateTtsForActiveDirection()}
            >
              生成语音（{c.ttsCost}）
            </Button>
          </Space>
        </Card>
        <Card size="small" title="音乐参数">
          <Space wrap>
            <Labeled label="标题">
              <Input
                maxLength={80}
                showCount
                placeholder={lyrics ? '歌曲标题（必填）' : '歌曲标题（选填，留空 Suno 自动取）'}
                value={d.musicTitle ?? ''}
                onChange={(e) => set({ musicTitle: e.target.value })}
              />
            </Labeled>
            <Labeled label="模式">
              <Select
                style={{ width: 220 }}
                value={d.musicMode ?? 'inspiration'}
                options={[
                  { value: 'inspiration', label: '灵感模式（描述+纯音乐）' },
                  { value: 'lyrics', label: '歌词模式（标题+歌词+tags）' },
                ]}
                onChange={(v) => set({ musicMode: v })}
              />
            </Labeled>
            <Tooltip title={lyrics ? '歌词模式不支持' : '是否生成无人声纯演奏'}>
              <Switch
                checkedChildren="纯音乐"
                unCheckedChildren="含人声"
                disabled={lyrics}
                checked={d.musicInstrumental ?? true}
                onChange={(v) => set({ musicInstrumental: v })}
              />
            </Tooltip>
            <Button
              loading={c.generatingMusic}
              disabled={!(d.globalMusicDesc || d.backgroundAudio) || c.options.music.length === 0}
              onClick={() => void c.handleGenerateMusicForActiveDirection()}
            >
              生成音乐（{c.musicCost}）
            </Button>
          </Space>
        </Card>
      </Space>
    </Card>
  );
}

function FfmpegRow() {
  const { message } = AntApp.useApp();
  const [path, setPath] = useState('');
  useEffect(() => {
    if (!isDesktopShell()) return;
    import('./productVideoActions')
      .then((a) => a.invokeDesktopCommand('get_ffmpeg_path'))
      .then((p) => setPath(String(p ?? '')))
      .catch(() => setPath(''));
  }, []);
  return (
    <Space style={{ marginTop: 8 }}>
      <span>ffmpeg路径</span>
      <Input
        allowClear
        style={{ width: 320 }}
        placeholder="合成功能需要指定ffmpeg.exe路径环境"
        value={path}
        onChange={(e) => setPath(e.target.value)}
      />
      <Button
        onClick={async () => {
          try {
            const { invokeDesktopCommand } = await import('./productVideoActions');
            setPath(String(await invokeDesktopCommand('set_ffmpeg_path', path.trim())));
            message.success('ffmpeg 路径环境已设置');
          } catch (e) {
            message.error((e as Error)?.message || String(e) || 'ffmpeg 路径设置失败');
          }
        }}
      >
        设置环境
      </Button>
    </Space>
  );
}

function MiddleColumn({ c }: { c: ProductVideoController }) {
  const [worksHeight, setWorksHeight] = useState(() =>
    Math.round((typeof window !== 'undefined' ? window.innerHeight : 800) / 2),
  );
  const [tableHeight, setTableHeight] = useState(480);
  const works = c.tasks.filter((t) => t.outputKind === 'final_work' || t.outputKind === 'manual_editor');
  const limit = () => Math.round((typeof window !== 'undefined' ? window.innerHeight : 800) * 0.6);
  const assembleText =
    c.assembling && c.assembleProgress
      ? `合成中 ${c.assembleProgress.done}/${c.assembleProgress.total}`
      : '合成完整视频';
  const keyframeText = c.keyframeProgress
    ? `绘制中 ${c.keyframeProgress.done}/${c.keyframeProgress.total}`
    : `绘制选中的关键帧（${c.storyboardCost}）`;
  const waiting = c.tasks.filter((t) => t.outputKind === 'internal');
  return (
    <div>
      <Card
        size="small"
        title="视频作品"
        extra={<span style={{ fontSize: 12 }}>完整成片 / 手动添加素材</span>}
      >
        <div
          style={{ height: worksHeight, overflow: 'auto', display: 'flex', flexWrap: 'wrap', gap: 8 }}
          data-testid="works-area"
        >
          {works.length === 0 ? (
            <div style={{ color: '#999' }}>尚未生成完整作品或手动添加素材</div>
          ) : (
            works.map((t) => (
              <WorkCard
                key={String(t.id)}
                task={t}
                onDelete={() => {
                  setPv((s) => ({ tasks: s.tasks.filter((x) => x.id !== t.id) }));
                  c.notify('success', '已删除任务');
                }}
              />
            ))
          )}
        </div>
      </Card>
      <DragBar
        title="上下拖拽调节视频作品区高度"
        onDrag={(dy) => setWorksHeight((h) => Math.min(limit(), Math.max(120, h + dy)))}
      />
      <Space wrap style={{ margin: '8px 0' }}>
        <Button
          loading={c.reviewingShotDirections}
          disabled={c.cloneShots.length === 0 || c.images.length === 0}
          onClick={() => void c.handleReviewShotDirections()}
        >
          分镜评审（{c.shotReviewCost}）
        </Button>
        <Button disabled={!c.shotDirectionReviewResult} onClick={() => c.set({ reviewModalVisible: true })}>
          查看评审结果
        </Button>
        <Button
          type="dashed"
          loading={c.generatingStoryboard}
          disabled={!c.shotDirectionReviewResult}
          onClick={() => void c.handleOneClickOptimize()}
        >
          一键优化分镜（{c.oneClickOptimizeCost}）
        </Button>
        <Button
          type="primary"
          loading={!!c.keyframeProgress}
          disabled={c.activeShots.length === 0 || c.images.length === 0}
          onClick={() => void c.handleGenerateStoryboardImages()}
        >
          {keyframeText}
        </Button>
        <Button
          type="primary"
          loading={!!c.submitting.__batch__}
          disabled={!c.activeShots.some((s) => s.selected)}
          onClick={() => void c.handleSubmit()}
        >
          生成选中视频（{c.selectedShotVideoCostTotal}）
        </Button>
        <Button loading={c.assembling} disabled={!c.canAssemble} onClick={() => void c.handleAssemble()}>
          {assembleText}
        </Button>
        <Space>
          <span>分镜表</span>
          <Select
            style={{ width: 180 }}
            value={c.activeSet || undefined}
            options={c.setOptions}
            onChange={(v) => c.set({ activeSetId: v })}
          />
        </Space>
      </Space>
      {waiting.length > 0 && (
        <div data-testid="waiting-tasks" style={{ fontSize: 12, marginBottom: 8 }}>
          {waiting.map((t) => (
            <div key={String(t.id)}>
              {t.label}：{t.status}
              {t.error ? `（${t.error}）` : ''}
            </div>
          ))}
        </div>
      )}
      {c.storyboardWarnings.length > 0 && (
        <Alert
          type="warning"
          style={{ marginBottom: 8 }}
          message="分镜质量警示（仅提示，不阻断生成）"
          description={
            <ul style={{ margin: 0, paddingLeft: 18 }} data-testid="storyboard-warnings">
              {c.storyboardWarnings.map((w) => (
                <li key={w}>{w}</li>
              ))}
            </ul>
          }
        />
      )}
      <div style={{ maxHeight: tableHeight, overflow: 'auto' }}>
        <StoryboardTable c={c} />
      </div>
      <DragBar
        title="上下拖拽调节分镜表显示范围"
        onDrag={(dy) => setTableHeight((h) => Math.min(limit(), Math.max(200, h + dy)))}
      />
      <AudioSection c={c} />
      <FfmpegRow />
    </div>
  );
}

function ReviewModal({ c }: { c: ProductVideoController }) {
  const r = c.shotDirectionReviewResult ?? {};
  const list = Array.isArray(r.directions_review) ? r.directions_review : [];
  return (
    <Modal
      open={c.reviewModalVisible}
      width={720}
      title={`分镜评审结果（总分 ${Number(r.overall_score) || 0}/100）`}
      onCancel={() => c.set({ reviewModalVisible: false })}
      footer={<Button onClick={() => c.set({ reviewModalVisible: false })}>关闭</Button>}
    >
      <p>{String(r.overall_comments ?? '')}</p>
      {list.map((d: any, i: number) => (
        <Card
          key={i}
          size="small"
          style={{ marginBottom: 8 }}
          title={`${d.direction_label ?? d.direction_id ?? ''} · 得分 ${Number(d.direction_score) || 0}/100`}
        >
          <div>问题：</div>
          <ul>
            {(Array.isArray(d.issues) ? d.issues : []).map((x: unknown, j: number) => (
              <li key={j}>{String(x)}</li>
            ))}
          </ul>
          <div>优化建议：</div>
          <ul>
            {(Array.isArray(d.suggestions)
              ? d.suggestions
              : Array.isArray(d.optimization_suggestions)
                ? d.optimization_suggestions
                : []
            ).map((x: unknown, j: number) => (
              <li key={j}>{String(x)}</li>
            ))}
          </ul>
        </Card>
      ))}
    </Modal>
  );
}

/** A column never pushes its neighbours out: what does not fit scrolls inside it. */
const COLUMN_STYLE = { minWidth: 0, overflowX: 'auto' } as const;

export default function ImageToVideo() {
  const c = useProductVideoPage();
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  useEffect(() => {
    c.setFirstVideoOption(() => c.options.video[0]?.value ?? '');
  }, [c.options.video]);
  return (
    <div
      style={{
        display: 'grid',
        // Three columns fit a 1280-pixel window beside the menu; narrower, the page scrolls sideways.
        gridTemplateColumns: 'minmax(260px, 340px) minmax(380px, 1fr) minmax(280px, 380px)',
        gap: 12,
        padding: 12,
        overflowX: 'auto',
      }}
      data-testid="image-to-video"
    >
      <div style={COLUMN_STYLE} data-testid="left-column">
        <LeftColumn c={c} />
      </div>
      <div style={COLUMN_STYLE} data-testid="middle-column">
        <MiddleColumn c={c} />
      </div>
      <Space direction="vertical" style={{ ...COLUMN_STYLE, width: '100%' }} data-testid="right-column">
        {root && (
          <Suspense fallback={null}>
            <GalleryPanel
              key={c.galleryRefreshKey}
              rootPath={root}
              activeTab="gallery"
              currentFunctionDir={VIDEO_GALLERY_DIR}
              enableVideoSetVirtualCategory
              height="45vh"
              onSendToReference={c.handleGallerySendToReference}
              onSendToBrandRef={c.handleGallerySendToBrandRef}
              onSendToVideoEditor={(r) => void c.handleGallerySendToVideoEditor(r)}
              onLoadVideoSet={(r) => void c.handleLoadVideoSet(r)}
            />
          </Suspense>
        )}
        <MassGalleryPanel
          refreshKey={c.galleryRefreshKey}
          onSendToReference={c.handleGallerySendToReference}
          onSendToBrandRef={c.handleGallerySendToBrandRef}
          onSendToVideoEditor={(r) => void c.handleGallerySendToVideoEditor(r)}
          onLoadVideoSet={(r) => void c.handleLoadVideoSet(r)}
          onDeleted={() => undefined}
        />
      </Space>
      <ReviewModal c={c} />
      <Modal
        open={c.helpVisible}
        width={640}
        title="商品视频 - 帮助"
        onCancel={() => c.set({ helpVisible: false })}
        footer={<Button onClick={() => c.set({ helpVisible: false })}>知道了</Button>}
      >
        <pre style={{ whiteSpace: 'pre-wrap', fontFamily: 'inherit' }}>{HELP_TEXT}</pre>
      </Modal>
    </div>
  );
}
