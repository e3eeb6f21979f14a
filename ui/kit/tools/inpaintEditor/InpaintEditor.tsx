// The inpainting editor: the seller paints a mask over the image (box, lasso, brush, eraser), describes the
// repair, and the service repaints the region. The request carries an opaque black-and-white mask at the
// submission size (white repaints, black keeps); the result is composed with the source outside the
// mask, scaled back to the source size, shown in place of the source and saved beside it, once.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { App as AntApp, Button, Input, Segmented, Slider, Space, Spin, Tooltip } from 'antd';
import { formatCost, useCostEstimate } from '@core/catalogue/costEstimator';
import { useStore } from '@core/session/store';
import { listProjectFiles } from '@core/shop/projectFs';
import { saveTaskOnce, useSaveClaims } from '@core/tasks/taskLedger';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { downloadFile } from '@media/fileSystem';
import { waitTaskResult } from '@kit/drawing';
import { loadImageElement } from '@kit/drawing/resolution';
import { saveToolFile } from '../toolFiles';
import {
  DEFAULT_INPAINT_FOLDER,
  MASK_PAINT,
  displayedBox,
  hasPaint,
  inBox,
  maskToolName,
  planInpaintSize,
  resolveInpaintSaveTarget,
  saveInpaintResult,
  type Box,
  type InpaintSavedResult,
  type InpaintTool,
} from './inpaintPlan';
import {
  INPAINT_COMPOSE_KIND,
  stageInpaintInputs,
  unstageInpaintInputs,
  type InpaintComposeData,
} from './inpaintComposeSaver';
import { base64Of, composeInpaintResult, maskFromLayer, redraw, resizeTo, scaleMask } from './maskCanvas';
import { errorMessageText } from '@core/service/errors';

export interface InpaintEditorProps {
  imageUrl: string;
  originalFilePath?: string;
  /** The shop folder results are saved into: the current shop's when left out. */
  rootPath?: string;
  onSaved?: (result: InpaintSavedResult) => void | Promise<void>;
}

const LAYER_HEIGHT = 512;
const TOOLS: { value: InpaintTool; label: string }[] = [
  { value: 'box', label: '框选' },
  { value: 'lasso', label: '套索' },
  { value: 'brush', label: '画笔' },
  { value: 'eraser', label: '橡皮擦' },
];

interface Point {
  x: number;
  y: number;
}

/** The poller's folder for a repaint it saves itself: a gallery folder id. */
function pollerFolder(folder: string): string {
  const m = /^(?:gallery|功能图)\/(.+)$/.exec(folder);
  return m ? m[1] : DEFAULT_INPAINT_FOLDER.slice('gallery/'.length);
}

/** The page whose repaints the ledger lists (the editor also serves the gallery's dialog). */
const INPAINT_PAGE = '/ecommerce/inpaint';

async function bytesOf(url: string): Promise<Uint8Array> {
  if (url.startsWith('data:')) {
    const res = await fetch(url);
    return new Uint8Array(await res.arrayBuffer());
  }
  try {
    return await downloadFile(url);
  } catch (e) {
    throw new Error('下载结果图失败: ' + ((e as Error)?.message ?? e));
  }
}

/** The editor; new props start it again from them (prompt, history, results and all). */
export function InpaintEditor(props: InpaintEditorProps) {
  return <EditorBody key={props.imageUrl + '\n' + (props.originalFilePath ?? '')} {...props} />;
}

function EditorBody({ imageUrl, originalFilePath, rootPath, onSaved }: InpaintEditorProps) {
  const { message } = AntApp.useApp();
  const shopRoot = useStore((s) => s.currentProject?.rootPath ?? '');
  const root = rootPath || shopRoot;
  const cost = useCostEstimate('inpaint', { count: 1 });
  const [tool, setTool] = useState<InpaintTool>('box');
  const [brush, setBrush] = useState(30);
  const [current, setCurrent] = useState(imageUrl);
  const editingPath = originalFilePath ?? '';
  const [prompt, setPrompt] = useState('');
  const [busy, setBusy] = useState(false);
  const [measured, setMeasured] = useState<{ url: string; w: number; h: number } | null>(null);
  const natural = measured && measured.url === current ? measured : null;
  const [layerSize, setLayerSize] = useState({ w: 0, h: LAYER_HEIGHT });
  const [history, setHistory] = useState<{ entries: string[]; index: number }>({ entries: [], index: -1 });
  const saved = useRef(new Map<string, InpaintSavedResult>());
  // The editor's claims on its repaints' saves end when it closes (or the window reloads).
  const claims = useSaveClaims();
  const wrap = useRef<HTMLDivElement>(null);
  const layer = useRef<HTMLCanvasElement>(null);
  const overlay = useRef<HTMLCanvasElement>(null);
  const stroke = useRef<{ start: Point; last: Point; points: Point[] } | null>(null);

  const box: Box | null = natural ? displayedBox(layerSize.w, layerSize.h, natural.w, natural.h) : null;

  const clearLayer = useCallback(() => {
    const c = layer.current;
    c?.getContext('2d')?.clearRect(0, 0, c.width, c.height);
  }, []);

  // The layer's pixel size follows its displayed size; a new size (which empties the canvas) clears only
  // the mask and its history, never the prompt, the current image or the saved results.
  useEffect(() => {
    const el = wrap.current;
    if (!el) return;
    const observer = new ResizeObserver(() => {
      const w = Math.round(el.clientWidth);
      setLayerSize((old) => {
        if (old.w === w) return old;
        stroke.current = null;
        setHistory({ entries: [], index: -1 });
        return { w, h: LAYER_HEIGHT };
      });
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  useEffect(() => {
    let alive = true;
    if (!current) return;
    loadImageElement(current)
      .then(
        (img) =>
          alive && setMeasured({ url: current, w: img.naturalWidth || 1024, h: img.naturalHeight || 1024 }),
      )
      .catch(() => alive && setMeasured({ url: current, w: 1024, h: 1024 }));
    return () => {
      alive = false;
    };
  }, [current]);

  const pushHistory = () => {
    const c = layer.current;
    if (!c) return;
    const snapshot = hasPaint(c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data)
      ? c.toDataURL()
      : '';
    setHistory((h) => {
      const entries = [...h.entries.slice(0, h.index + 1), snapshot];
      return { entries, index: entries.length - 1 };
    });
  };

  const clearMask = () => {
    clearLayer();
    pushHistory();
  };

  const undo = () => {
    const h = history;
    clearLayer();
    const index = Math.max(-1, h.index - 1);
    setHistory({ entries: h.entries, index });
    const entry = index >= 0 ? h.entries[index] : '';
    if (entry) {
      void loadImageElement(entry).then((img) => layer.current?.getContext('2d')?.drawImage(img, 0, 0));
    }
  };

  // "重做" steps forward again to the entry an undo left (a new stroke drops the entries after the current one).
  const redo = () => {
    const h = history;
    if (h.index >= h.entries.length - 1) return;
    const index = h.index + 1;
    clearLayer();
    setHistory({ entries: h.entries, index });
    const entry = h.entries[index];
    if (entry) {
      void loadImageElement(entry).then((img) => layer.current?.getContext('2d')?.drawImage(img, 0, 0));
    }
  };

  const pos = (e: ReactPointerEvent): Point | null => {
    const c = overlay.current;
    if (!c) return null;
    const r = c.getBoundingClientRect();
    const p = { x: e.clientX - r.left, y: e.clientY - r.top };
    if (p.x < 0 || p.y < 0 || p.x > r.width || p.y > r.height) return null;
    if (box && !inBox(box, p.x, p.y)) return null;
    return p;
  };

  const dot = (p: Point) => {
    const ctx = layer.current?.getContext('2d');
    if (!ctx) return;
    ctx.save();
    ctx.globalCompositeOperation = tool === 'eraser' ? 'destination-out' : 'source-over';
    ctx.fillStyle = tool === 'eraser' ? 'rgba(0,0,0,1)' : MASK_PAINT;
    ctx.beginPath();
    ctx.arc(p.x, p.y, brush / 2, 0, Math.PI * 2);
    ctx.fill();
    ctx.restore();
  };

  const drawOverlay = (p: Point | null) => {
    const c = overlay.current;
    const ctx = c?.getContext('2d');
    if (!c || !ctx) return;
    ctx.clearRect(0, 0, c.width, c.height);
    const s = stroke.current;
    if (s && tool === 'box') {
      const w = s.last.x - s.start.x;
      const h = s.last.y - s.start.y;
      if (Math.abs(w) >= 2 && Math.abs(h) >= 2) {
        ctx.fillStyle = 'rgba(255, 0, 0, 0.25)';
        ctx.fillRect(s.start.x, s.start.y, w, h);
        ctx.strokeStyle = '#ff4444';
        ctx.lineWidth = 3;
        ctx.strokeRect(s.start.x, s.start.y, w, h);
      }
    } else if (s && tool === 'lasso' && s.points.length >= 3) {
      ctx.beginPath();
      s.points.forEach((q, i) => (i === 0 ? ctx.moveTo(q.x, q.y) : ctx.lineTo(q.x, q.y)));
      ctx.closePath();
      ctx.fillStyle = 'rgba(255, 0, 0, 0.25)';
      ctx.fill();
      ctx.setLineDash([5, 3]);
      ctx.strokeStyle = '#ff4444';
      ctx.lineWidth = 2;
      ctx.stroke();
      ctx.setLineDash([]);
    } else if (p && (tool === 'brush' || tool === 'eraser')) {
      ctx.beginPath();
      ctx.arc(p.x, p.y, brush / 2, 0, Math.PI * 2);
      ctx.fillStyle = tool === 'brush' ? 'rgba(255,0,0,0.08)' : 'rgba(100,100,255,0.1)';
      ctx.fill();
      ctx.strokeStyle = tool === 'brush' ? '#ff0000' : '#4444ff';
      if (tool === 'eraser') ctx.setLineDash([4, 2]);
      ctx.stroke();
      ctx.setLineDash([]);
    }
  };

  const onDown = (e: ReactPointerEvent) => {
    if (busy || !natural) return;
    const p = pos(e);
    if (!p) return;
    stroke.current = { start: p, last: p, points: [p] };
    if (tool === 'brush' || tool === 'eraser') dot(p);
  };

  const onMove = (e: ReactPointerEvent) => {
    const p = pos(e);
    const s = stroke.current;
    if (s && p && natural) {
      s.last = p;
      if (tool === 'lasso') s.points.push(p);
      if (tool === 'brush' || tool === 'eraser') dot(p);
    }
    drawOverlay(p);
  };

  const onUp = () => {
    const s = stroke.current;
    if (!s) return;
    stroke.current = null;
    const ctx = layer.current?.getContext('2d');
    if (ctx && tool === 'box') {
      const w = s.last.x - s.start.x;
      const h = s.last.y - s.start.y;
      if (Math.abs(w) > 2 && Math.abs(h) > 2) {
        ctx.fillStyle = MASK_PAINT;
        ctx.fillRect(s.start.x, s.start.y, w, h);
      }
    } else if (ctx && tool === 'lasso' && s.points.length > 2) {
      ctx.beginPath();
      s.points.forEach((q, i) => (i === 0 ? ctx.moveTo(q.x, q.y) : ctx.lineTo(q.x, q.y)));
      ctx.closePath();
      ctx.fillStyle = MASK_PAINT;
      ctx.fill();
    }
    drawOverlay(null);
    pushHistory();
  };

  const save = async (resultUrl: string, mode: 'manual' | 'auto') => {
    const known = saved.current.get(resultUrl);
    if (known) {
      if (mode === 'manual') message.info('已保存: ' + known.fileName);
      return known;
    }
    const { record, requestedName } = await saveInpaintResult(
      resultUrl,
      editingPath || originalFilePath || '',
      mode,
      saved.current,
      {
        rootPath: root,
        listNames: async (folder) => (await listProjectFiles(root, folder)).map((f) => f.name),
        fetchBytes: bytesOf,
        saveFile: (folder, name, bytes) => saveToolFile(root, folder, name, bytes),
      },
    );
    await onSaved?.(record);
    if (mode === 'manual') message.success('已保存: ' + requestedName);
    return record;
  };

  const repaint = async () => {
    if (!prompt.trim()) {
      message.warning('请输入提示词');
      return;
    }
    const c = layer.current;
    if (!c || !box || !natural) return;
    setBusy(true);
    let taskId: number | string | undefined;
    let staged: Partial<InpaintComposeData> = {};
    try {
      if (!hasPaint(c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data)) {
        message.warning('请先绘制蒙版区域');
        return;
      }
      const natMask = maskFromLayer(c, box, natural.w, natural.h);
      const plan = planInpaintSize(natural.w, natural.h);
      const resized = plan.width !== natural.w || plan.height !== natural.h;
      const image = resized ? redraw(await loadImageElement(current), plan.width, plan.height) : current;
      const mask = resized ? scaleMask(natMask, plan.width, plan.height) : natMask;
      const maskUrl = mask.toDataURL('image/png');
      const target = resolveInpaintSaveTarget(editingPath || originalFilePath, root);
      // The source and mask are staged in the shop first: without this editor (left, or a reload) the
      // runtime composes the result from them at the source's size.
      try {
        staged = root ? await stageInpaintInputs(root, image, maskUrl) : {};
      } catch (e) {
        console.warn('[InpaintEditor] 暂存原图与蒙版失败:', e);
      }
      const composeData: InpaintComposeData = {
        sourceFile: staged.sourceFile ?? '',
        maskFile: staged.maskFile ?? '',
        naturalWidth: natural.w,
        naturalHeight: natural.h,
        resized,
        sourcePath: editingPath || originalFilePath || '',
      };
      const submitted = await submitTask({
        taskType: 'inpaint',
        prompt: prompt.trim(),
        width: plan.width,
        height: plan.height,
        mask: base64Of(maskUrl),
        images: [image],
        extra: {
          mask_tool: maskToolName(tool),
          denoise_strength: 0.7,
          size: plan.width + 'x' + plan.height,
          original_width: natural.w,
          original_height: natural.h,
          submit_width: plan.width,
          submit_height: plan.height,
          submit_scale: plan.scale,
        },
        // The editor saves the repaint itself while it is open; the runtime composes it when it is gone.
        savePlan: {
          kind: INPAINT_COMPOSE_KIND,
          page: INPAINT_PAGE,
          folder: pollerFolder(target.folder),
          metadata: { prompt: prompt.trim() },
          data: { ...composeData },
        },
        claims,
      });
      taskId = submitted.taskId;
      const r = await waitTaskResult(taskId, 120, 3000);
      const first64 = r.base64Data?.find((b) => !!b);
      const raw = first64
        ? first64.startsWith('data:')
          ? first64
          : 'data:image/png;base64,' + first64
        : r.imageUrls?.find((u) => !!u);
      useStore.getState().updateRunningTask(taskId, {
        status: r.success ? 'success' : 'failed',
        errorMessage: r.error,
        resultUrl: raw,
      });
      if (!r.success || !raw) {
        message.error(r.error || '局部重绘失败');
        return;
      }
      let result = raw;
      try {
        // The result may come from another origin: its bytes are read first, so the canvas can read them.
        const local = raw.startsWith('data:')
          ? raw
          : URL.createObjectURL(new Blob([(await bytesOf(raw)) as BlobPart], { type: 'image/png' }));
        result = await composeInpaintResult(image, maskUrl, local);
      } catch (e) {
        console.warn('[InpaintEditor] mask 外原图合成失败，保留原结果:', e);
      }
      if (resized) {
        try {
          result = await resizeTo(result, natural.w, natural.h);
        } catch (e) {
          console.warn('[InpaintEditor] 结果回缩失败，保留原结果:', e);
        }
      }
      setCurrent(result);
      clearMask();
      message.success('局部重绘完成');
      const composed = result;
      const paths = await saveTaskOnce(taskId, async () => [(await save(composed, 'auto')).savedPath]);
      if (paths === null) console.warn('[InpaintEditor] 自动保存失败');
      else if (root) await unstageInpaintInputs(root, staged);
    } catch (e) {
      message.error(errorMessageText(e, '提交失败', { detail: 'any', strings: false }));
    } finally {
      setBusy(false);
    }
  };

  const manualSave = async () => {
    try {
      await save(current, 'manual');
    } catch (e) {
      message.error('保存失败: ' + ((e as Error)?.message ?? e));
    }
  };

  const h = history;
  const idle = !current;
  return (
    <div data-testid="inpaint-editor" style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
      <Space wrap>
        <Segmented
          data-testid="inpaint-tools"
          value={tool}
          options={TOOLS}
          disabled={idle || busy}
          onChange={(v) => setTool(v as InpaintTool)}
        />
        <span>笔刷</span>
        <Slider
          style={{ width: 120 }}
          min={5}
          max={100}
          value={brush}
          disabled={idle || busy}
          onChange={(v) => setBrush(v as number)}
        />
        <Button disabled={idle || busy || h.index < 0} onClick={undo}>
          撤销
        </Button>
        <Button
          data-testid="inpaint-redo"
          disabled={idle || busy || h.index >= h.entries.length - 1}
          onClick={redo}
        >
          重做
        </Button>
        <Button disabled={idle || busy} onClick={clearMask}>
          清除蒙版
        </Button>
      </Space>
      <div
        ref={wrap}
        style={{ position: 'relative', width: '100%', height: LAYER_HEIGHT, background: '#1f1f1f' }}
      >
        {idle ? (
          <div style={{ color: '#999', textAlign: 'center', paddingTop: LAYER_HEIGHT / 2 - 10 }}>
            请先选择或上传图片
          </div>
        ) : (
          <>
            {box && (
              <img
                data-testid="inpaint-image"
                src={current}
                alt=""
                style={{ position: 'absolute', left: box.x, top: box.y, width: box.w, height: box.h }}
              />
            )}
            <canvas
              ref={layer}
              data-testid="inpaint-mask"
              width={layerSize.w}
              height={layerSize.h}
              style={{ position: 'absolute', inset: 0, opacity: 0.6 }}
            />
            <canvas
              ref={overlay}
              data-testid="inpaint-layer"
              width={layerSize.w}
              height={layerSize.h}
              style={{ position: 'absolute', inset: 0, cursor: 'crosshair', touchAction: 'none' }}
              onPointerDown={onDown}
              onPointerMove={onMove}
              onPointerUp={onUp}
              onPointerLeave={onUp}
            />
          </>
        )}
        {busy && (
          <div
            style={{
              position: 'absolute',
              inset: 0,
              display: 'flex',
              alignItems: 'center',
              justifyContent: 'center',
              background: 'rgba(0,0,0,0.35)',
            }}
          >
            <Spin tip="正在处理..." />
          </div>
        )}
      </div>
      <Space.Compact style={{ width: '100%' }}>
        <Input
          data-testid="inpaint-prompt"
          placeholder="描述需要重绘的内容"
          value={prompt}
          disabled={idle || busy}
          onChange={(e) => setPrompt(e.target.value)}
        />
        <Tooltip title={formatCost(cost.total, cost.error, cost.free)}>
          <Button type="primary" data-testid="inpaint-submit" disabled={idle || busy} onClick={repaint}>
            重绘
          </Button>
        </Tooltip>
        <Button disabled={idle || busy} onClick={manualSave}>
          保存
        </Button>
      </Space.Compact>
    </div>
  );
}
