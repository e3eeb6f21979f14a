// The in-page editor of one picture: brightness, contrast and saturation ("调整"), cropping at a fixed ratio
// ("裁切") and cutting into tiles ("宫格"). Every result is a PNG saved into the shop (works after asking
// for a works category, or materials after asking for a materials category) and announced to the
// service's materials register. Saved pixels are computed per pixel; the CSS filter only previews.
import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { App as AntApp, Button, Input, Modal, Select, Slider, Space, Tabs, Typography } from 'antd';
import { saveFile } from '@core/shop/projectFs';
import { MATERIAL_CATEGORIES, WORK_CATEGORIES } from '@media/fileSystem';
import {
  CROP_RATIOS,
  GRID_PRESETS,
  MIN_CROP,
  NEUTRAL_ADJUST,
  allTiles,
  clampRect,
  cssFilterOf,
  fitSelection,
  rectFromPoints,
  tileAt,
  tileName,
  tileRect,
  toNatural,
  type Adjust,
  type Rect,
} from './postProcessModel';
import { adjustedPng, cutCanvas, loadPicture, pngBytes } from './render';
import { registerMaterial } from './api';
import { errorMessageText } from '@core/service/errors';
import { adjustBase, cropBase, editorResultName, tileBase } from '@core/shop/fileNames';
import { HiddenFileInput } from '@kit/controls/HiddenFileInput';

export interface DrawingPostProcessProps {
  imageUrl?: string | null;
  /** `saved` is true for a result the editor saved (a loaded or picked picture is not). */
  onImageChange?: (url: string, saved?: boolean) => void;
  projectRootPath?: string | null;
  saveType?: 'work' | 'material';
}

interface PendingSave {
  items: Array<{ bytes: Uint8Array; base: string }>;
  resolve: (ok: boolean) => void;
}

const NO_ROOT_TEXT = '请先在项目中操作';
const EDGE = 8;
type Edge = 'l' | 'r' | 't' | 'b';
type Drag =
  | { kind: 'new'; x0: number; y0: number }
  | { kind: 'edge'; edge: Edge; start: Rect }
  | { kind: 'move'; x0: number; y0: number; start: Rect };

/** The edge of the selection within 8 pixels of a point (inside the edge's span widened by 8). */
function edgeAt(r: Rect | null, x: number, y: number): Edge | null {
  if (!r) return null;
  const inX = x >= r.x - EDGE && x <= r.x + r.w + EDGE;
  const inY = y >= r.y - EDGE && y <= r.y + r.h + EDGE;
  if (inY && Math.abs(x - r.x) <= EDGE) return 'l';
  if (inY && Math.abs(x - (r.x + r.w)) <= EDGE) return 'r';
  if (inX && Math.abs(y - r.y) <= EDGE) return 't';
  if (inX && Math.abs(y - (r.y + r.h)) <= EDGE) return 'b';
  return null;
}

const CURSORS: Record<Edge, string> = { l: 'ew-resize', r: 'ew-resize', t: 'ns-resize', b: 'ns-resize' };

function drawCropOverlay(canvas: HTMLCanvasElement, sel: Rect | null): void {
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  const { width: W, height: H } = canvas;
  ctx.clearRect(0, 0, W, H);
  if (!sel) return;
  ctx.fillStyle = 'rgba(0,0,0,0.5)';
  ctx.fillRect(0, 0, W, sel.y);
  ctx.fillRect(0, sel.y + sel.h, W, H - sel.y - sel.h);
  ctx.fillRect(0, sel.y, sel.x, sel.h);
  ctx.fillRect(sel.x + sel.w, sel.y, W - sel.x - sel.w, sel.h);
  ctx.strokeStyle = '#ffffff';
  ctx.lineWidth = 2;
  ctx.strokeRect(sel.x, sel.y, sel.w, sel.h);
  ctx.save();
  ctx.setLineDash([4, 4]);
  ctx.strokeStyle = 'rgba(255,255,255,0.4)';
  ctx.lineWidth = 1;
  ctx.beginPath();
  ctx.moveTo(sel.x + sel.w / 2, sel.y);
  ctx.lineTo(sel.x + sel.w / 2, sel.y + sel.h);
  ctx.moveTo(sel.x, sel.y + sel.h / 2);
  ctx.lineTo(sel.x + sel.w, sel.y + sel.h / 2);
  ctx.stroke();
  ctx.restore();
  ctx.fillStyle = '#ffffff';
  for (const hx of [sel.x, sel.x + sel.w / 2, sel.x + sel.w])
    for (const hy of [sel.y, sel.y + sel.h / 2, sel.y + sel.h]) {
      if (hx === sel.x + sel.w / 2 && hy === sel.y + sel.h / 2) continue;
      ctx.fillRect(hx - 4, hy - 4, 8, 8);
    }
}

function drawGridOverlay(
  canvas: HTMLCanvasElement,
  cols: number,
  rows: number,
  selected: readonly string[],
  hovered: string | null,
): void {
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  const { width: W, height: H } = canvas;
  ctx.clearRect(0, 0, W, H);
  for (const t of allTiles(cols, rows, W, H)) {
    const name = tileName(t.col, t.row);
    const r = t.rect;
    if (selected.includes(name)) {
      ctx.fillStyle = 'rgba(24,144,255,0.35)';
      ctx.fillRect(r.x, r.y, r.w, r.h);
      ctx.strokeStyle = '#1890ff';
      ctx.lineWidth = 3;
      ctx.strokeRect(r.x + 1.5, r.y + 1.5, r.w - 3, r.h - 3);
    } else if (hovered === name) {
      ctx.fillStyle = 'rgba(255,255,255,0.15)';
      ctx.fillRect(r.x, r.y, r.w, r.h);
    }
    ctx.strokeStyle = 'rgba(255,255,255,0.6)';
    ctx.lineWidth = 1;
    ctx.strokeRect(r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1);
    ctx.fillStyle = '#ffffff';
    ctx.font = '12px sans-serif';
    ctx.fillText(name, r.x + 4, r.y + 14);
  }
}

/** The picture drawn at the container's width with a canvas overlay of the same displayed size. */
function Stage({
  url,
  onSize,
  overlayRef,
  onMouseDown,
  onMouseMove,
  onMouseUp,
  onClick,
  cursor,
}: {
  url: string;
  onSize: (w: number, h: number) => void;
  overlayRef: React.RefObject<HTMLCanvasElement | null>;
  onMouseDown?: (e: ReactMouseEvent<HTMLCanvasElement>) => void;
  onMouseMove?: (e: ReactMouseEvent<HTMLCanvasElement>) => void;
  onMouseUp?: () => void;
  onClick?: (e: ReactMouseEvent<HTMLCanvasElement>) => void;
  cursor?: string;
}) {
  const img = useRef<HTMLImageElement>(null);
  const measure = () => {
    const el = img.current;
    if (el && el.clientWidth > 0) onSize(el.clientWidth, el.clientHeight);
  };
  useEffect(() => {
    const el = img.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  });
  return (
    <div style={{ position: 'relative', width: '100%', lineHeight: 0 }} data-testid="pp-stage">
      <img
        ref={img}
        src={url}
        alt=""
        crossOrigin="anonymous"
        onLoad={measure}
        style={{ width: '100%', height: 'auto', display: 'block', userSelect: 'none' }}
        draggable={false}
      />
      <canvas
        ref={overlayRef}
        data-testid="pp-overlay"
        style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', cursor }}
        onMouseDown={onMouseDown}
        onMouseMove={onMouseMove}
        onMouseUp={onMouseUp}
        onMouseLeave={onMouseUp}
        onClick={onClick}
        onContextMenu={(e) => e.preventDefault()}
      />
    </div>
  );
}

/** A tab's footer: its reset, and its primary save that reads `busyLabel` while it runs. */
function ResetAndSave(props: {
  onReset: () => void;
  testId: string;
  disabled: boolean;
  busy: boolean;
  onSave: () => void;
  label: string;
  busyLabel: string;
}) {
  return (
    <Space>
      <Button onClick={props.onReset}>重置</Button>
      <Button
        type="primary"
        data-testid={props.testId}
        disabled={props.disabled}
        loading={props.busy}
        onClick={props.onSave}
      >
        {props.busy ? props.busyLabel : props.label}
      </Button>
    </Space>
  );
}

export function DrawingPostProcess({
  imageUrl,
  onImageChange,
  projectRootPath,
  saveType = 'work',
}: DrawingPostProcessProps) {
  const { message } = AntApp.useApp();
  const [current, setCurrent] = useState<string>(imageUrl ?? '');
  const [urlText, setUrlText] = useState('');
  const [tab, setTab] = useState('adjust');
  const [adjust, setAdjust] = useState<Adjust>(NEUTRAL_ADJUST);
  const [busy, setBusy] = useState<string | null>(null);
  const [zoom, setZoom] = useState(false);
  const [ratioLabel, setRatioLabel] = useState('自由');
  const [sel, setSel] = useState<Rect | null>(null);
  const [display, setDisplay] = useState({ w: 0, h: 0 });
  const [cursor, setCursor] = useState<string | undefined>(undefined);
  const drag = useRef<Drag | null>(null);
  const [grid, setGrid] = useState({ cols: 2, rows: 2 });
  const [selected, setSelected] = useState<string[]>([]);
  const [hovered, setHovered] = useState<string | null>(null);
  const [pending, setPending] = useState<PendingSave | null>(null);
  const [category, setCategory] = useState<string>(WORK_CATEGORIES[0]);
  const cropOverlay = useRef<HTMLCanvasElement>(null);
  const gridOverlay = useRef<HTMLCanvasElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const root = projectRootPath ?? '';
  const ratio = CROP_RATIOS.find((r) => r.label === ratioLabel)?.ratio ?? null;
  const categories = saveType === 'material' ? MATERIAL_CATEGORIES : WORK_CATEGORIES;

  // A new picture from the page replaces the current one.
  useEffect(() => {
    if (!imageUrl) return;
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setCurrent(imageUrl);
    setSel(null);
    setSelected([]);
  }, [imageUrl]);

  // Overlays follow the displayed size of the picture.
  useEffect(() => {
    for (const c of [cropOverlay.current, gridOverlay.current]) {
      if (c && display.w > 0) {
        c.width = Math.round(display.w);
        c.height = Math.round(display.h);
      }
    }
    if (cropOverlay.current) drawCropOverlay(cropOverlay.current, sel);
    if (gridOverlay.current) drawGridOverlay(gridOverlay.current, grid.cols, grid.rows, selected, hovered);
  }, [display, sel, grid, selected, hovered, tab, current]);

  const showImage = (url: string, saved = false) => {
    setCurrent(url);
    setSel(null);
    setSelected([]);
    onImageChange?.(url, saved);
  };

  /** Writes the results after the category dialog; the first becomes the current picture. */
  const writeResults = async (items: PendingSave['items'], chosen: string): Promise<number> => {
    const t = Date.now();
    const folder = (saveType === 'material' ? 'materials/' : 'works/') + chosen;
    let first: string | null = null;
    for (const item of items) {
      const name = editorResultName(item.base, t);
      const path = await saveFile(root, folder, name, item.bytes);
      void registerMaterial({
        name,
        originalName: name,
        fileType: 'image/png',
        fileSize: item.bytes.length,
        localPath: path,
      }).catch((e: unknown) => console.warn('[DrawingPostProcess] 素材登记失败:', e));
      if (!first) first = URL.createObjectURL(new Blob([item.bytes as BlobPart], { type: 'image/png' }));
    }
    if (first) showImage(first, true);
    return items.length;
  };

  /** Asks for the category, then saves; resolves when the dialog is closed. */
  const save = (items: PendingSave['items']): Promise<boolean> => {
    if (!root) {
      message.warning(NO_ROOT_TEXT);
      return Promise.resolve(false);
    }
    setCategory(categories[0]);
    return new Promise((resolve) => setPending({ items, resolve }));
  };

  const confirmSave = async () => {
    if (!pending) return;
    const { items, resolve } = pending;
    const chosen = category;
    setPending(null);
    try {
      const n = await writeResults(items, chosen);
      const where = saveType === 'material' ? '素材库' : '作品库';
      if (n === 1)
        message.success(saveType === 'material' ? '已保存到素材库' : '已保存到作品库（' + chosen + '）');
      else
        message.success(
          '已保存 ' + n + ' 张到' + where + (saveType === 'material' ? '' : '（' + chosen + '）'),
        );
      resolve(true);
    } catch (e) {
      message.error(errorMessageText(e, '保存失败', { strings: false }));
      resolve(false);
    }
  };

  const saveAdjust = async () => {
    if (!current) return;
    setBusy('adjust');
    try {
      const bytes = await adjustedPng(current, adjust);
      await save([{ bytes, base: adjustBase() }]);
    } catch (e) {
      message.error(errorMessageText(e, '保存失败', { strings: false }));
    } finally {
      setBusy(null);
    }
  };

  const cropAndSave = async () => {
    if (!current || !sel || sel.w < MIN_CROP || sel.h < MIN_CROP) return;
    setBusy('crop');
    try {
      const img = await loadPicture(current);
      const r = toNatural(sel, display.w, display.h, img.naturalWidth, img.naturalHeight);
      const bytes = await pngBytes(cutCanvas(img, r));
      await save([{ bytes, base: cropBase() }]);
    } catch (e) {
      message.error(errorMessageText(e, '裁切失败', { strings: false }));
    } finally {
      setBusy(null);
    }
  };

  const exportTiles = async (names: string[]) => {
    if (!current || names.length === 0) return;
    if (!root) {
      message.warning(NO_ROOT_TEXT);
      return;
    }
    setBusy('grid');
    try {
      const img = await loadPicture(current);
      const ms = Date.now();
      const items: PendingSave['items'] = [];
      for (const name of names) {
        const [col, row] = name.split('-').map(Number);
        const r = tileRect(col, row, grid.cols, grid.rows, img.naturalWidth, img.naturalHeight);
        items.push({ bytes: await pngBytes(cutCanvas(img, r)), base: tileBase(col, row, ms) });
      }
      const done = save(items);
      message.info('已提交保存请求，请选择分类');
      await done;
    } catch (e) {
      message.error(errorMessageText(e, '导出失败', { strings: false }));
    } finally {
      setBusy(null);
    }
  };

  const point = (e: ReactMouseEvent<HTMLCanvasElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    return { x: e.clientX - box.left, y: e.clientY - box.top };
  };

  const onCropDown = (e: ReactMouseEvent<HTMLCanvasElement>) => {
    const p = point(e);
    if (e.button === 1 && sel) {
      e.preventDefault();
      drag.current = { kind: 'move', x0: p.x, y0: p.y, start: sel };
      return;
    }
    if (e.button !== 0) return;
    const edge = edgeAt(sel, p.x, p.y);
    drag.current = edge && sel ? { kind: 'edge', edge, start: sel } : { kind: 'new', x0: p.x, y0: p.y };
  };

  const onCropMove = (e: ReactMouseEvent<HTMLCanvasElement>) => {
    const p = point(e);
    const d = drag.current;
    if (!d) {
      const edge = edgeAt(sel, p.x, p.y);
      setCursor(edge ? CURSORS[edge] : 'crosshair');
      return;
    }
    const { w: W, h: H } = display;
    if (d.kind === 'new') {
      setSel(fitSelection(rectFromPoints(d.x0, d.y0, p.x, p.y), W, H, ratio));
    } else if (d.kind === 'edge') {
      const s = d.start;
      let [x0, y0, x1, y1] = [s.x, s.y, s.x + s.w, s.y + s.h];
      if (d.edge === 'l') x0 = p.x;
      if (d.edge === 'r') x1 = p.x;
      if (d.edge === 't') y0 = p.y;
      if (d.edge === 'b') y1 = p.y;
      setSel(fitSelection(rectFromPoints(x0, y0, x1, y1), W, H, ratio));
    } else {
      const s = d.start;
      const x = Math.max(0, Math.min(W - s.w, s.x + p.x - d.x0));
      const y = Math.max(0, Math.min(H - s.h, s.y + p.y - d.y0));
      setSel(clampRect({ ...s, x, y }, W, H));
    }
  };

  const onGridClick = (e: ReactMouseEvent<HTMLCanvasElement>) => {
    const p = point(e);
    const t = tileAt(p.x, p.y, grid.cols, grid.rows, display.w, display.h);
    if (!t) return;
    const name = tileName(t.col, t.row);
    setSelected((s) => (s.includes(name) ? s.filter((n) => n !== name) : [...s, name]));
  };

  const onGridMove = (e: ReactMouseEvent<HTMLCanvasElement>) => {
    const p = point(e);
    const t = tileAt(p.x, p.y, grid.cols, grid.rows, display.w, display.h);
    setHovered(t ? tileName(t.col, t.row) : null);
  };

  const onSize = (w: number, h: number) =>
    setDisplay((d) => (Math.abs(d.w - w) < 0.5 && Math.abs(d.h - h) < 0.5 ? d : { w, h }));

  const empty = <div style={{ color: '#999', padding: 24, textAlign: 'center' }}>请加载图片</div>;
  const allNames = allTiles(grid.cols, grid.rows, 1, 1).map((t) => tileName(t.col, t.row));

  return (
    <div data-testid="drawing-post-process">
      <Space.Compact style={{ width: '100%', marginBottom: 8 }}>
        <Input
          data-testid="pp-url"
          placeholder="输入图片 URL 并回车加载..."
          value={urlText}
          onChange={(e) => setUrlText(e.target.value)}
          onPressEnter={() => urlText.trim() && showImage(urlText.trim())}
        />
        <Button onClick={() => urlText.trim() && showImage(urlText.trim())}>加载URL</Button>
        <Button onClick={() => fileInput.current?.click()}>本地图片</Button>
        <Button disabled={!current} onClick={() => setZoom(true)}>
          放大查看
        </Button>
      </Space.Compact>
      <HiddenFileInput
        inputRef={fileInput}
        testId="pp-file"
        onFile={(f) => {
          if (!f || !f.type.startsWith('image/')) return;
          showImage(URL.createObjectURL(f));
          message.success('图片已加载到预览框');
        }}
      />
      <Tabs
        activeKey={tab}
        onChange={setTab}
        items={[
          {
            key: 'adjust',
            label: '调整',
            children: (
              <div>
                <div
                  style={{ background: '#000', textAlign: 'center', maxHeight: 512, overflow: 'hidden' }}
                  data-testid="pp-adjust-preview"
                >
                  {current ? (
                    <img
                      src={current}
                      alt=""
                      crossOrigin="anonymous"
                      style={{ maxWidth: '100%', maxHeight: 512, filter: cssFilterOf(adjust) }}
                    />
                  ) : (
                    empty
                  )}
                </div>
                {(
                  [
                    ['亮度', 'brightness', 50, 150],
                    ['对比度', 'contrast', 50, 150],
                    ['饱和度', 'saturation', 0, 200],
                  ] as const
                ).map(([label, key, min, max]) => (
                  <div key={key} data-testid={'pp-' + key}>
                    {label} {adjust[key]}%
                    <Slider
                      min={min}
                      max={max}
                      value={adjust[key]}
                      onChange={(v) => setAdjust((a) => ({ ...a, [key]: v as number }))}
                    />
                  </div>
                ))}
                <ResetAndSave
                  onReset={() => setAdjust(NEUTRAL_ADJUST)}
                  testId="pp-adjust-save"
                  disabled={!current}
                  busy={busy === 'adjust'}
                  onSave={() => void saveAdjust()}
                  label="保存编辑"
                  busyLabel="保存中..."
                />
              </div>
            ),
          },
          {
            key: 'crop',
            label: '裁切',
            children: (
              <div>
                <Space wrap style={{ marginBottom: 8 }}>
                  比例：
                  {CROP_RATIOS.map((r) => (
                    <Button
                      key={r.label}
                      size="small"
                      type={ratioLabel === r.label ? 'primary' : 'default'}
                      onClick={() => setRatioLabel(r.label)}
                    >
                      {r.label}
                    </Button>
                  ))}
                </Space>
                {current && tab === 'crop' ? (
                  <Stage
                    url={current}
                    onSize={onSize}
                    overlayRef={cropOverlay}
                    cursor={cursor}
                    onMouseDown={onCropDown}
                    onMouseMove={onCropMove}
                    onMouseUp={() => (drag.current = null)}
                  />
                ) : (
                  empty
                )}
                <div data-testid="pp-selection" style={{ margin: '6px 0' }}>
                  {sel ? '选择区域: ' + Math.round(sel.w) + '×' + Math.round(sel.h) : ''}
                </div>
                <ResetAndSave
                  onReset={() => setSel(null)}
                  testId="pp-crop-save"
                  disabled={!sel || sel.w < MIN_CROP || sel.h < MIN_CROP}
                  busy={busy === 'crop'}
                  onSave={() => void cropAndSave()}
                  label="裁切并保存"
                  busyLabel="裁切中..."
                />
              </div>
            ),
          },
          {
            key: 'grid',
            label: '宫格',
            children: (
              <div>
                <Space wrap style={{ marginBottom: 8 }}>
                  {GRID_PRESETS.map((p) => (
                    <Button
                      key={p.label}
                      size="small"
                      type={grid.cols === p.cols && grid.rows === p.rows ? 'primary' : 'default'}
                      onClick={() => {
                        setGrid({ cols: p.cols, rows: p.rows });
                        setSelected([]);
                      }}
                    >
                      {p.label}
                    </Button>
                  ))}
                </Space>
                {current && tab === 'grid' ? (
                  <Stage
                    url={current}
                    onSize={onSize}
                    overlayRef={gridOverlay}
                    cursor="pointer"
                    onClick={onGridClick}
                    onMouseMove={onGridMove}
                    onMouseUp={() => setHovered(null)}
                  />
                ) : (
                  empty
                )}
                <Space wrap style={{ marginTop: 8 }}>
                  <Button onClick={() => setSelected([])}>清空选择</Button>
                  <Button
                    data-testid="pp-grid-all"
                    disabled={!current}
                    loading={busy === 'grid'}
                    onClick={() => void exportTiles(allNames)}
                  >
                    {'导出全部 (' + grid.cols * grid.rows + '张)'}
                  </Button>
                  <Button
                    type="primary"
                    data-testid="pp-grid-selected"
                    disabled={!current || selected.length === 0}
                    loading={busy === 'grid'}
                    onClick={() => void exportTiles(selected)}
                  >
                    {'导出选中 (' + selected.length + '张)'}
                  </Button>
                </Space>
                <div data-testid="pp-grid-chosen" style={{ marginTop: 6 }}>
                  已选: {selected.map((n) => '(' + n + ')').join(' ')}
                </div>
              </div>
            ),
          },
        ]}
      />
      <Modal
        open={!!pending}
        title={
          pending && pending.items.length > 1
            ? '保存 ' + pending.items.length + ' 张到' + (saveType === 'material' ? '素材库' : '作品库')
            : saveType === 'material'
              ? '保存到素材库'
              : '保存到作品库'
        }
        onOk={() => void confirmSave()}
        onCancel={() => {
          pending?.resolve(false);
          setPending(null);
        }}
        okButtonProps={{ 'data-testid': 'pp-save-ok' } as any}
        destroyOnHidden
      >
        <Typography.Text>{saveType === 'material' ? '选择素材分类：' : '选择作品分类：'}</Typography.Text>
        <Select
          data-testid="pp-category"
          placeholder="请选择分类"
          style={{ width: '100%' }}
          value={category}
          onChange={setCategory}
          options={categories.map((c) => ({ value: c, label: c }))}
        />
      </Modal>
      <Modal open={zoom} footer={null} onCancel={() => setZoom(false)} width="90%" closeIcon="✕">
        <div style={{ background: '#111', textAlign: 'center' }} onClick={() => setZoom(false)}>
          <img src={current} alt="" style={{ maxWidth: '100%', maxHeight: '85vh' }} />
        </div>
      </Modal>
    </div>
  );
}

export default DrawingPostProcess;
