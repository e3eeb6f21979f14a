// The outpainting page "智能拓图": one picture, the sides and how far they grow, an optional description;
// the result replaces the source and is saved into the page's gallery folder, once.
import { useEffect, useRef, useState } from 'react';
import {
  App as AntApp,
  Button,
  Input,
  InputNumber,
  Segmented,
  Select,
  Slider,
  Space,
  Switch,
  Tag,
} from 'antd';
import { formatCost, useCostEstimate } from '@core/catalogue/costEstimator';
import { normalizeReferenceImageWithExif } from '@core/image/imageExif';
import { trackIntake } from '@kit/intake';
import { sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { usePageMemory } from '@core/shop/usePageMemory';
import {
  isTaskActive,
  latestPageTask,
  markTaskShown,
  saveTaskOnce,
  useSaveClaims,
  waitForTaskEnd,
  type RunningTaskLike,
} from '@core/tasks/taskLedger';
import { ImageConstraintError, describeNormalizationFailure } from '@core/tasks/referenceImageNormalizer';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { downloadFile, downloadImageWithDisplayUrl } from '@media/fileSystem';
import { loadImageSize, waitTaskResult } from '@kit/drawing';
import { GuideDialog } from '../GuideText';
import { EXPAND_GUIDE } from '../guides';
import { saveToolFile } from '../toolFiles';
import { ToolGallery } from '../ToolGallery';
import {
  DEFAULT_OUTPAINT_PROMPT,
  DEFAULT_OUTPAINT_SETTINGS as D,
  DIRECTION_TAGS,
  OUTPAINT_PRESETS,
  alignOutpaintSize,
  computeOutpaintPadding,
  outpaintExtra,
  outpaintFileName,
  toggleDirection,
  type OutpaintDirection,
  type OutpaintMode,
  type OutpaintPadding,
  type OutpaintSettings,
} from './outpaint';
import { HiddenFileInput } from '@kit/controls/HiddenFileInput';
import { ToolTitleBar, useFileDrop } from '../toolParts';

export const EXPAND_STATE_KEY = 'expand:imageState';
export const EXPAND_FOLDER = 'zhineng-tuotu';
export const EXPAND_ROUTE = '/ecommerce/expand';
const TAG = '[智能拓图]';

interface ImageState {
  imageUrl: string | null;
  originalFilePath: string | null;
  originalSize: { width: number; height: number } | null;
  resultImage: string | null;
}

const keepable = (u: string | null) => (u && !u.startsWith('blob:') ? u : null);

function readImageState(): ImageState {
  const empty = { imageUrl: null, originalFilePath: null, originalSize: null, resultImage: null };
  const v = sessionStore.getJson(EXPAND_STATE_KEY) as Partial<ImageState> | undefined;
  if (!v || typeof v !== 'object') return empty;
  return {
    imageUrl: keepable(typeof v.imageUrl === 'string' ? v.imageUrl : null),
    originalFilePath: typeof v.originalFilePath === 'string' ? v.originalFilePath : null,
    originalSize:
      v.originalSize && v.originalSize.width > 0 && v.originalSize.height > 0 ? v.originalSize : null,
    resultImage: keepable(typeof v.resultImage === 'string' ? v.resultImage : null),
  };
}

/** Draws the canvas fitted into the area: translucent blue pads with their sizes, the source dashed. */
function drawOverlay(canvas: HTMLCanvasElement, src: { width: number; height: number }, p: OutpaintPadding) {
  const area = canvas.parentElement;
  if (!area) return;
  const W = area.clientWidth;
  const H = area.clientHeight;
  canvas.width = W;
  canvas.height = H;
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.clearRect(0, 0, W, H);
  const cw = src.width + p.left + p.right;
  const ch = src.height + p.top + p.bottom;
  const s = Math.min(W / cw, H / ch);
  const ox = (W - cw * s) / 2;
  const oy = (H - ch * s) / 2;
  const band = (x: number, y: number, w: number, h: number, label: string, turn: number) => {
    if (w <= 0 || h <= 0) return;
    ctx.fillStyle = 'rgba(24, 144, 255, 0.35)';
    ctx.fillRect(x, y, w, h);
    ctx.strokeStyle = 'rgba(24, 144, 255, 0.8)';
    ctx.lineWidth = 2;
    ctx.strokeRect(x, y, w, h);
    ctx.save();
    ctx.translate(x + w / 2, y + h / 2);
    ctx.rotate(turn);
    ctx.fillStyle = '#fff';
    ctx.font = '13px sans-serif';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(label, 0, 0);
    ctx.restore();
  };
  const sx = ox + p.left * s;
  const sy = oy + p.top * s;
  const sw = src.width * s;
  const sh = src.height * s;
  band(ox, oy, cw * s, p.top * s, '↑ ' + p.top + 'px', 0);
  band(ox, sy + sh, cw * s, p.bottom * s, '↓ ' + p.bottom + 'px', 0);
  band(ox, sy, p.left * s, sh, '← ' + p.left + 'px', -Math.PI / 2);
  band(sx + sw, sy, p.right * s, sh, '→ ' + p.right + 'px', Math.PI / 2);
  ctx.setLineDash([4, 4]);
  ctx.strokeStyle = '#fff';
  ctx.lineWidth = 1;
  ctx.strokeRect(sx, sy, sw, sh);
}

export default function EcommerceExpand() {
  const { message } = AntApp.useApp();
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const [initial] = useState(readImageState);
  const [imageUrl, setImageUrl] = useState<string | null>(initial.imageUrl);
  const [originalFilePath, setOriginalFilePath] = useState<string | null>(initial.originalFilePath);
  const [originalSize, setOriginalSize] = useState(initial.originalSize);
  const [resultImage, setResultImage] = useState<string | null>(initial.resultImage);
  const [directions, setDirections] = useState<OutpaintDirection[]>([...D.directions]);
  const [mode, setMode] = useState<OutpaintMode>(D.mode);
  const [expandRatio, setExpandRatio] = useState(D.expandRatio);
  const [targetWidth, setTargetWidth] = useState(D.targetWidth);
  const [targetHeight, setTargetHeight] = useState(D.targetHeight);
  const [presetKey, setPresetKey] = useState(D.presetKey);
  const [fixedSize, setFixedSize] = useState(D.fixedSize);
  const [userPrompt, setUserPrompt] = useState(DEFAULT_OUTPAINT_PROMPT);
  const [generating, setGenerating] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const overlay = useRef<HTMLCanvasElement>(null);
  const cost = useCostEstimate('outpaint', { count: 1, width: 1024, height: 1024, resolution: '1k' });

  usePageMemory(
    'expand',
    {
      directions: [directions, setDirections],
      expandRatio: [expandRatio, setExpandRatio],
      userPrompt: [userPrompt, setUserPrompt],
      generating: [generating, setGenerating],
      mode: [mode, setMode],
      presetKey: [presetKey, setPresetKey],
      targetWidth: [targetWidth, setTargetWidth],
      targetHeight: [targetHeight, setTargetHeight],
      fixedSize: [fixedSize, setFixedSize],
    },
    { clearOnReset: 'all' },
  );

  const settings: OutpaintSettings = {
    directions,
    mode,
    expandRatio,
    targetWidth,
    targetHeight,
    presetKey,
    fixedSize,
  };
  const padding =
    imageUrl && originalSize
      ? computeOutpaintPadding(originalSize.width, originalSize.height, settings)
      : null;

  // The image state is written after every change of its four values (never a blob: address).
  useEffect(() => {
    const state: ImageState = {
      imageUrl: keepable(imageUrl),
      originalFilePath,
      originalSize,
      resultImage: keepable(resultImage),
    };
    if (!state.imageUrl && !state.resultImage && !originalFilePath && !originalSize) {
      sessionStore.remove(EXPAND_STATE_KEY);
      return;
    }
    sessionStore.setJson(EXPAND_STATE_KEY, state, (e) => console.warn(TAG + ' 持久化失败(可能超 quota):', e));
  }, [imageUrl, originalFilePath, originalSize, resultImage]);

  // A source that came back without its size is measured again.
  useEffect(() => {
    if (!imageUrl || originalSize) return;
    let alive = true;
    void loadImageSize(imageUrl).then((size) => {
      if (!alive) return;
      if (size) setOriginalSize(size);
      else console.warn(TAG + ' 恢复的图片尺寸读取失败');
    });
    return () => {
      alive = false;
    };
  }, [imageUrl, originalSize]);

  // The overlay follows the image, the parameters and the window size; a result clears it.
  useEffect(() => {
    const c = overlay.current;
    if (!c) return;
    const draw = () => {
      if (resultImage || !originalSize || !padding) {
        c.getContext('2d')?.clearRect(0, 0, c.width, c.height);
        return;
      }
      drawOverlay(c, originalSize, padding);
    };
    draw();
    window.addEventListener('resize', draw);
    return () => window.removeEventListener('resize', draw);
  });

  const setSource = async (url: string, path: string | null) => {
    setImageUrl(url);
    setOriginalFilePath(path);
    setResultImage(null);
    setOriginalSize(null);
    const size = await loadImageSize(url);
    if (size) setOriginalSize(size);
    else message.warning('图片尺寸读取失败');
  };

  const takeFile = async (file: File | undefined) => {
    if (!file) return;
    if (!file.type.startsWith('image/')) {
      message.warning('请选择图片文件');
      return;
    }
    try {
      const normalized = await trackIntake(() => normalizeReferenceImageWithExif(file));
      if (!normalized?.dataUrl) throw new Error('图片读取失败');
      let url = normalized.dataUrl;
      try {
        const staged = await normalizeToPersistableUrl(url, file, root, 'expand');
        if (staged && !staged.startsWith('blob:')) url = staged;
      } catch (e) {
        console.warn(TAG + ' 暂存失败:', e);
      }
      await setSource(url, file.name);
    } catch (e) {
      message.error(e instanceof ImageConstraintError ? describeNormalizationFailure(e) : '图片读取失败');
    }
  };

  const clearAll = () => {
    setImageUrl(null);
    setOriginalFilePath(null);
    setOriginalSize(null);
    setResultImage(null);
    sessionStore.remove(EXPAND_STATE_KEY);
  };

  const refresh = () => {
    clearAll();
    setDirections(['right']);
    setExpandRatio(25);
    setUserPrompt(DEFAULT_OUTPAINT_PROMPT);
  };

  const save = async (url: string, name = outpaintFileName()): Promise<string> => {
    const bytes = await downloadFile(url, true);
    const path = await saveToolFile(root, 'gallery/' + EXPAND_FOLDER, name, bytes);
    message.success('已保存: ' + name);
    return path;
  };

  const saveButton = async () => {
    const url = resultImage ?? imageUrl;
    if (!url) {
      message.warning('没有可保存的图片');
      return;
    }
    try {
      await save(url);
    } catch (e) {
      message.error('保存失败: ' + ((e as Error)?.message ?? e));
    }
  };

  // The page's claims on its outpaints' saves end when it is left; the runtime then saves them.
  const claims = useSaveClaims();
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  /** Shows a finished outpaint and saves it once (the runtime may have saved it while the page was away). */
  const finish = async (
    taskId: number | string,
    r: { success: boolean; imageUrls?: string[]; base64Data?: string[]; error?: string },
    canvas: string,
  ) => {
    let source: string | undefined;
    const url = r.imageUrls?.find((u) => !!u);
    const b64 = r.base64Data?.find((b) => !!b);
    if (r.success && url) {
      const { displayUrl } = await downloadImageWithDisplayUrl(url);
      if (alive.current) setResultImage(displayUrl);
      source = url;
    } else if (r.success && b64) {
      source = b64.startsWith('data:') ? b64 : 'data:image/png;base64,' + b64;
      if (alive.current) setResultImage(source);
    }
    if (!alive.current) return;
    if (!source) {
      message.error(r.error || '智能拓图失败');
      return;
    }
    markTaskShown(taskId);
    message.success('智能拓图完成！画布 ' + canvas);
    const shown = source;
    const paths = await saveTaskOnce(taskId, async (ctx) => [
      await save(shown, String(ctx.plan.naming?.fileName ?? '') || undefined),
    ]);
    if (paths === null) console.warn(TAG + ' 自动保存失败');
  };

  /** Follows an outpaint of this page found in the task ledger (the page was left, or the window reloaded). */
  const follow = async (task: RunningTaskLike) => {
    const canvas = String(task.savePlan?.data?.canvas ?? '');
    claims.claim(task.id);
    if (alive.current) setGenerating(true);
    try {
      const end = await waitForTaskEnd(task.id);
      if (end)
        await finish(
          end.id,
          {
            success: end.status === 'success',
            imageUrls: end.resultData?.imageUrls,
            base64Data: end.resultData?.base64Data,
            error: end.errorMessage,
          },
          canvas,
        );
    } catch (e) {
      if (alive.current) message.error('智能拓图异常: ' + ((e as Error)?.message ?? e));
    } finally {
      if (alive.current) setGenerating(false);
    }
  };

  // Coming back: an outpaint still running is shown and waited for; one that finished unseen is shown.
  useEffect(() => {
    const task = latestPageTask(EXPAND_ROUTE);
    if (!task) return;
    if (isTaskActive(task) || (task.status === 'success' && !task.pageShown)) void follow(task);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per page life
  }, []);

  const generate = async () => {
    if (!imageUrl) return void message.warning('请先上传图片');
    if (directions.length === 0) return void message.warning('请至少选择一个扩展方向');
    if (!originalSize) return void message.warning('原图尺寸未就绪');
    if (!padding) return void message.warning('拓展参数计算失败');
    setGenerating(true);
    try {
      const size = alignOutpaintSize(padding.maxWidth, padding.maxHeight);
      console.log(TAG + ' 提交:', { padding, size });
      const canvas = size.submitWidth + '×' + size.submitHeight;
      const prompt = userPrompt.trim() || DEFAULT_OUTPAINT_PROMPT;
      const { taskId } = await submitTask({
        taskType: 'outpaint',
        billing_task_id: 'outpaint',
        prompt,
        images: [imageUrl],
        width: size.submitWidth,
        height: size.submitHeight,
        extra: outpaintExtra(imageUrl, originalSize, padding, size, settings),
        // The page saves the result itself, into its own folder; the runtime does if the page is left.
        savePlan: {
          kind: 'gallery',
          page: EXPAND_ROUTE,
          folder: EXPAND_FOLDER,
          naming: { fileName: outpaintFileName() },
          metadata: { prompt, size: size.submitWidth + 'x' + size.submitHeight },
          data: { canvas },
        },
        claims,
      });
      const r = await waitTaskResult(taskId, 120, 3000);
      await finish(taskId, r, canvas);
    } catch (e) {
      if (alive.current) message.error('智能拓图异常: ' + ((e as Error)?.message ?? e));
    } finally {
      if (alive.current) setGenerating(false);
    }
  };

  const drop = useFileDrop((f) => void takeFile(f));

  const canvasW = padding?.maxWidth;
  const canvasH = padding?.maxHeight;
  return (
    <div data-testid="expand-page" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      <ToolTitleBar
        title="智能拓图"
        refreshTestId="expand-refresh"
        onRefresh={refresh}
        onHelp={() => setHelpOpen(true)}
      />
      <div style={{ display: 'flex', gap: 12, height: 660 }}>
        <div
          style={{
            width: 320,
            flex: '0 0 320px',
            background: '#fff',
            borderRadius: 8,
            padding: 16,
            overflowY: 'auto',
            display: 'flex',
            flexDirection: 'column',
            gap: 12,
          }}
        >
          <Space>
            <Button type="primary" onClick={() => fileInput.current?.click()}>
              {imageUrl ? '更换图片' : '上传图片'}
            </Button>
            {imageUrl && <Button onClick={clearAll}>清除</Button>}
          </Space>
          <HiddenFileInput inputRef={fileInput} testId="expand-file" onFile={(file) => void takeFile(file)} />
          <div>
            <div style={{ marginBottom: 6 }}>扩展方向</div>
            <Space>
              {(['up', 'down', 'left', 'right'] as const).map((d) => (
                <Button
                  key={d}
                  type={directions.includes(d) ? 'primary' : 'default'}
                  onClick={() => setDirections(toggleDirection(directions, d))}
                >
                  {{ up: '上', down: '下', left: '左', right: '右' }[d]}
                </Button>
              ))}
            </Space>
            <div style={{ marginTop: 6 }}>
              {directions.map((d) => (
                <Tag key={d}>{DIRECTION_TAGS[d]}</Tag>
              ))}
            </div>
          </div>
          <Space style={{ justifyContent: 'space-between', width: '100%' }}>
            <Segmented
              data-testid="expand-mode"
              value={mode}
              onChange={(v) => setMode(v as OutpaintMode)}
              options={[
                { value: 'ratio', label: '按比例' },
                { value: 'targetSize', label: '按尺寸' },
                { value: 'preset', label: '预设' },
              ]}
            />
            <span>
              固定尺寸 <Switch size="small" checked={fixedSize} onChange={setFixedSize} />
            </span>
          </Space>
          {mode === 'ratio' && (
            <div>
              扩展比例 {expandRatio}%
              <Slider min={10} max={100} value={expandRatio} onChange={(v) => setExpandRatio(v as number)} />
            </div>
          )}
          {mode === 'targetSize' && (
            <Space>
              宽
              <InputNumber
                min={100}
                max={4096}
                step={64}
                value={targetWidth}
                onChange={(v) => setTargetWidth(typeof v === 'number' ? v : 0)}
              />
              高
              <InputNumber
                min={100}
                max={4096}
                step={64}
                value={targetHeight}
                onChange={(v) => setTargetHeight(typeof v === 'number' ? v : 0)}
              />
            </Space>
          )}
          {mode === 'preset' && (
            <Select
              data-testid="expand-preset"
              value={presetKey}
              onChange={setPresetKey}
              options={OUTPAINT_PRESETS.map((p) => ({ value: p.key, label: p.label }))}
            />
          )}
          <div>
            <div style={{ marginBottom: 6 }}>扩展描述（可选）</div>
            <Input.TextArea
              rows={2}
              maxLength={200}
              showCount
              placeholder="描述扩展区域内容..."
              value={userPrompt}
              onChange={(e) => setUserPrompt(e.target.value)}
            />
          </div>
          <Button
            type="primary"
            data-testid="expand-generate"
            loading={generating}
            disabled={!imageUrl || directions.length === 0}
            onClick={generate}
          >
            智能拓图（{formatCost(cost.total, cost.error, cost.free)}）
          </Button>
          <Button disabled={!imageUrl || generating} onClick={saveButton}>
            保存
          </Button>
        </div>
        <div style={{ flex: 1, display: 'flex', flexDirection: 'column', gap: 8 }}>
          <div
            data-testid="expand-preview"
            {...drop.handlers}
            style={{
              flex: 1,
              minHeight: 400,
              position: 'relative',
              background: '#fafafa',
              borderRadius: 8,
              border: drop.over ? '2px dashed #1677ff' : '1px solid #f0f0f0',
              overflow: 'hidden',
            }}
          >
            {!imageUrl && !resultImage ? (
              <div
                style={{
                  position: 'absolute',
                  inset: 0,
                  display: 'grid',
                  placeItems: 'center',
                  color: '#999',
                }}
              >
                请上传图片或从图库选择
              </div>
            ) : (
              <ExpandPreview
                image={resultImage ?? imageUrl!}
                isResult={!!resultImage}
                source={originalSize}
                padding={padding}
              />
            )}
            <canvas ref={overlay} style={{ position: 'absolute', inset: 0, pointerEvents: 'none' }} />
          </div>
          {originalSize && (
            <div data-testid="expand-size-line" style={{ color: '#666' }}>
              原图 {originalSize.width}×{originalSize.height}
              {canvasW && canvasH ? ' → ' + canvasW + '×' + canvasH : ''}
              {!resultImage && '（蓝色 = 拓展区域）'}
            </div>
          )}
        </div>
      </div>
      <ToolGallery
        folder={EXPAND_FOLDER}
        onEditImage={(url, path) => void setSource(url, path ?? null)}
        minHeight={360}
      />
      <GuideDialog open={helpOpen} text={EXPAND_GUIDE} onClose={() => setHelpOpen(false)} />
    </div>
  );
}

/** The source placed at its pad offsets inside the fitted canvas, or the result filling the area. */
function ExpandPreview({
  image,
  isResult,
  source,
  padding,
}: {
  image: string;
  isResult: boolean;
  source: { width: number; height: number } | null;
  padding: OutpaintPadding | null;
}) {
  const area = useRef<HTMLDivElement>(null);
  const [box, setBox] = useState({ w: 0, h: 0 });
  useEffect(() => {
    const el = area.current?.parentElement;
    if (!el) return;
    const o = new ResizeObserver(() => setBox({ w: el.clientWidth, h: el.clientHeight }));
    o.observe(el);
    return () => o.disconnect();
  }, []);
  let style: React.CSSProperties = {
    position: 'absolute',
    inset: 0,
    width: '100%',
    height: '100%',
    objectFit: 'contain',
  };
  if (!isResult && source && padding && box.w > 0) {
    const cw = source.width + padding.left + padding.right;
    const ch = source.height + padding.top + padding.bottom;
    const s = Math.min(box.w / cw, box.h / ch);
    const ox = (box.w - cw * s) / 2;
    const oy = (box.h - ch * s) / 2;
    style = {
      position: 'absolute',
      left: ox + padding.left * s,
      top: oy + padding.top * s,
      width: source.width * s,
      height: source.height * s,
    };
  }
  return (
    <div ref={area}>
      <img data-testid={isResult ? 'expand-result' : 'expand-source'} src={image} alt="" style={style} />
    </div>
  );
}
