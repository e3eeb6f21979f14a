// A repaint mask drawn over a picture: rectangles dragged or brush strokes, shown in the editor's red and
// turned into the service's opaque mask (white repaints, black keeps) at the submission size by the kit's
// mask builder.
import { useEffect, useRef, type MutableRefObject, type PointerEvent } from 'react';
import { MASK_PAINT, hasPaint } from '@kit/tools/inpaintEditor/inpaintPlan';
import { maskFromLayer } from '@kit/tools/inpaintEditor/maskCanvas';

export type MaskTool = 'rect' | 'brush';

export interface MaskHandle {
  /** The mask as a PNG data URL of w × h; null when nothing is painted. */
  build(w: number, h: number): string | null;
  clear(): void;
}

export interface MaskPadProps {
  imageUrl: string;
  tool: MaskTool;
  brushSize?: number;
  maxHeight?: number;
  handleRef: MutableRefObject<MaskHandle | null>;
  onPaint?: () => void;
}

export function MaskPad({
  imageUrl,
  tool,
  brushSize = 30,
  maxHeight = 400,
  handleRef,
  onPaint,
}: MaskPadProps) {
  const layer = useRef<HTMLCanvasElement>(null);
  const preview = useRef<HTMLCanvasElement>(null);
  const img = useRef<HTMLImageElement>(null);
  const start = useRef<{ x: number; y: number } | null>(null);

  const size = () => {
    const el = img.current;
    return el
      ? { w: Math.max(1, Math.round(el.clientWidth)), h: Math.max(1, Math.round(el.clientHeight)) }
      : null;
  };
  const fit = () => {
    const s = size();
    for (const c of [layer.current, preview.current]) {
      if (c && s && (c.width !== s.w || c.height !== s.h)) {
        c.width = s.w;
        c.height = s.h;
      }
    }
  };

  useEffect(() => {
    handleRef.current = {
      build: (w, h) => {
        const c = layer.current;
        if (!c || c.width === 0) return null;
        const ctx = c.getContext('2d', { willReadFrequently: true });
        if (!ctx || !hasPaint(ctx.getImageData(0, 0, c.width, c.height).data)) return null;
        return maskFromLayer(c, { x: 0, y: 0, w: c.width, h: c.height }, w, h).toDataURL('image/png');
      },
      clear: () => {
        const c = layer.current;
        c?.getContext('2d')?.clearRect(0, 0, c.width, c.height);
      },
    };
    return () => {
      handleRef.current = null;
    };
  }, [handleRef]);

  const at = (e: PointerEvent<HTMLCanvasElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    return { x: e.clientX - box.left, y: e.clientY - box.top };
  };
  const dab = (x: number, y: number) => {
    const ctx = layer.current?.getContext('2d');
    if (!ctx) return;
    ctx.fillStyle = MASK_PAINT;
    ctx.beginPath();
    ctx.arc(x, y, brushSize / 2, 0, Math.PI * 2);
    ctx.fill();
  };
  const down = (e: PointerEvent<HTMLCanvasElement>) => {
    fit();
    const p = at(e);
    start.current = p;
    if (tool === 'brush') dab(p.x, p.y);
  };
  const move = (e: PointerEvent<HTMLCanvasElement>) => {
    if (!start.current) return;
    const p = at(e);
    if (tool === 'brush') {
      dab(p.x, p.y);
      return;
    }
    const c = preview.current;
    const ctx = c?.getContext('2d');
    if (!c || !ctx) return;
    ctx.clearRect(0, 0, c.width, c.height);
    ctx.setLineDash([6, 4]);
    ctx.strokeStyle = '#ffffff';
    ctx.lineWidth = 2;
    ctx.strokeRect(start.current.x, start.current.y, p.x - start.current.x, p.y - start.current.y);
  };
  const up = (e: PointerEvent<HTMLCanvasElement>) => {
    const s = start.current;
    start.current = null;
    if (!s) return;
    if (tool === 'rect') {
      const p = at(e);
      const c = preview.current;
      c?.getContext('2d')?.clearRect(0, 0, c.width, c.height);
      const ctx = layer.current?.getContext('2d');
      if (ctx && Math.abs(p.x - s.x) > 1 && Math.abs(p.y - s.y) > 1) {
        ctx.fillStyle = MASK_PAINT;
        ctx.fillRect(Math.min(s.x, p.x), Math.min(s.y, p.y), Math.abs(p.x - s.x), Math.abs(p.y - s.y));
      }
    }
    onPaint?.();
  };

  const overlay = { position: 'absolute', inset: 0, width: '100%', height: '100%' } as const;
  return (
    <div style={{ position: 'relative', display: 'inline-block', lineHeight: 0 }} data-testid="mask-pad">
      <img
        ref={img}
        src={imageUrl}
        alt=""
        crossOrigin="anonymous"
        onLoad={fit}
        draggable={false}
        style={{ maxWidth: '100%', maxHeight, display: 'block', userSelect: 'none' }}
      />
      <canvas ref={layer} style={{ ...overlay, pointerEvents: 'none' }} />
      <canvas
        ref={preview}
        data-testid="mask-input"
        style={{ ...overlay, cursor: 'crosshair', touchAction: 'none' }}
        onPointerDown={down}
        onPointerMove={move}
        onPointerUp={up}
        onPointerLeave={(e) => start.current && up(e)}
      />
    </div>
  );
}
