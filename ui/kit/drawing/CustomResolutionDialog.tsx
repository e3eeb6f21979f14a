// The custom resolution dialog of the gallery: a crop box over the picture (moved and resized by dragging,
// optionally locked to the output's ratio) and the output size; it hands both to `onConfirm`.
import { Fragment, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { InputNumber, Modal, Spin, Switch } from 'antd';
import {
  MAX_TARGET_SIDE,
  centredBox,
  clampBox,
  dragBox,
  loadBitmap,
  type CropBox,
  type DragHandle,
  type ResolutionSize,
} from './resolution';

/** The two number fields of a size: width and height. */
const SIDES = [
  ['w', '宽'],
  ['h', '高'],
] as const;

export interface CustomResolutionDialogProps {
  open: boolean;
  imageUrl: string;
  imageName?: string;
  onCancel: () => void;
  onConfirm: (choice: { crop: CropBox; target: ResolutionSize }) => void;
}

const PREVIEW_W = 640;
const PREVIEW_H = 380;
const HANDLES: DragHandle[] = ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'];

function handlePosition(h: DragHandle): { left: string; top: string } {
  const left = h.includes('w') ? '0%' : h.includes('e') ? '100%' : '50%';
  const top = h.includes('n') ? '0%' : h.includes('s') ? '100%' : '50%';
  return { left, top };
}

export function CustomResolutionDialog({
  open,
  imageUrl,
  imageName,
  onCancel,
  onConfirm,
}: CustomResolutionDialogProps) {
  const [source, setSource] = useState<{ w: number; h: number } | null>(null);
  const [loading, setLoading] = useState(open && !!imageUrl);
  const [failure, setFailure] = useState<string | null>(null);
  const [target, setTarget] = useState<ResolutionSize>({ w: 800, h: 800 });
  const [lock, setLock] = useState(true);
  const [crop, setCrop] = useState<CropBox>({ x: 0, y: 0, w: 1, h: 1 });
  const drag = useRef<{ handle: DragHandle; x: number; y: number; start: CropBox } | null>(null);

  const ratio = target.w / target.h;

  useEffect(() => {
    if (!open || !imageUrl) return;
    let live = true;
    loadBitmap(imageUrl)
      .then((bitmap) => {
        if (!live) return;
        const src = { w: bitmap.width, h: bitmap.height };
        bitmap.close?.();
        setSource(src);
        setCrop(centredBox(src.w, src.h, 1));
      })
      .catch((e) => live && setFailure((e instanceof Error && e.message) || '加载原图失败'))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [open, imageUrl]);

  const scale = source ? Math.min(PREVIEW_W / source.w, PREVIEW_H / source.h, 1) : 1;
  const clamp = (box: CropBox, locked = lock, r = ratio) =>
    source ? clampBox(box, source.w, source.h, locked, r) : box;

  const setTargetSide = (key: 'w' | 'h', value: number | null) => {
    if (!value || value < 1) return;
    const next = { ...target, [key]: Math.min(MAX_TARGET_SIDE, Math.round(value)) };
    setTarget(next);
    if (lock && source) setCrop(centredBox(source.w, source.h, next.w / next.h));
  };

  const setCropSide = (key: 'w' | 'h', value: number | null) => {
    if (!value) return;
    setCrop(clamp({ ...crop, [key]: value }));
  };

  const beginDrag = (handle: DragHandle, e: ReactPointerEvent) => {
    e.preventDefault();
    e.stopPropagation();
    drag.current = { handle, x: e.clientX, y: e.clientY, start: crop };
  };

  useEffect(() => {
    if (!open) return;
    const move = (e: PointerEvent) => {
      const d = drag.current;
      if (!d || !source) return;
      const dx = (e.clientX - d.x) / scale;
      const dy = (e.clientY - d.y) / scale;
      setCrop(clampBox(dragBox(d.start, d.handle, dx, dy), source.w, source.h, lock, ratio));
    };
    const end = () => {
      drag.current = null;
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', end);
    return () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', end);
    };
  }, [open, source, scale, lock, ratio]);

  const status = source
    ? '原图 ' +
      source.w +
      '×' +
      source.h +
      ' · 切割框 ' +
      crop.w +
      '×' +
      crop.h +
      ' @ (' +
      crop.x +
      ',' +
      crop.y +
      ') · 输出 ' +
      target.w +
      '×' +
      target.h +
      (lock ? ' · 已锁定同比' : '')
    : '';

  const boxW = source ? source.w * scale : PREVIEW_W;
  const boxH = source ? source.h * scale : PREVIEW_H;

  return (
    <Modal
      title={'转换分辨率 · 自定义' + (imageName ? ' — ' + imageName : '')}
      open={open}
      width={720}
      okText="确定转换"
      cancelText="取消"
      okButtonProps={{ disabled: loading || !source }}
      onCancel={onCancel}
      onOk={() => source && onConfirm({ crop, target })}
      destroyOnHidden
    >
      <div style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
        <div
          data-part="preview"
          style={{
            position: 'relative',
            width: boxW,
            height: boxH,
            margin: '0 auto',
            background: '#f5f5f5',
            overflow: 'hidden',
            userSelect: 'none',
          }}
        >
          {loading ? (
            <div style={{ position: 'absolute', inset: 0, display: 'grid', placeItems: 'center' }}>
              <Spin />
            </div>
          ) : failure ? (
            <div
              data-part="failure"
              style={{
                position: 'absolute',
                inset: 0,
                display: 'grid',
                placeItems: 'center',
                color: '#ff4d4f',
              }}
            >
              {failure}
            </div>
          ) : source ? (
            <>
              <img
                src={imageUrl}
                alt=""
                draggable={false}
                style={{ width: boxW, height: boxH, display: 'block' }}
              />
              <div
                data-part="crop"
                onPointerDown={(e) => beginDrag('move', e)}
                style={{
                  position: 'absolute',
                  left: crop.x * scale,
                  top: crop.y * scale,
                  width: crop.w * scale,
                  height: crop.h * scale,
                  outline: '1px solid #1677ff',
                  boxShadow: '0 0 0 9999px rgba(0,0,0,0.45)',
                  cursor: 'move',
                }}
              >
                {HANDLES.map((h) => (
                  <span
                    key={h}
                    data-handle={h}
                    onPointerDown={(e) => beginDrag(h, e)}
                    style={{
                      position: 'absolute',
                      ...handlePosition(h),
                      width: 10,
                      height: 10,
                      marginLeft: -5,
                      marginTop: -5,
                      background: '#1677ff',
                      cursor: h + '-resize',
                    }}
                  />
                ))}
              </div>
            </>
          ) : null}
        </div>

        <div style={{ display: 'flex', gap: 8, alignItems: 'center', flexWrap: 'wrap' }}>
          {(
            [
              ['缩放到', 'target', target, setTargetSide, MAX_TARGET_SIDE],
              ['切割框', 'crop', crop, setCropSide, undefined],
            ] as const
          ).map(([label, field, box, setSide, max]) => (
            <Fragment key={field}>
              <span>{label}</span>
              {SIDES.map(([side, prefix]) => (
                <InputNumber
                  key={side}
                  data-field={field + side.toUpperCase()}
                  size="small"
                  min={1}
                  max={max}
                  value={box[side]}
                  prefix={prefix}
                  onChange={(v) => setSide(side, v)}
                />
              ))}
            </Fragment>
          ))}
        </div>
        <label style={{ display: 'flex', gap: 8, alignItems: 'center' }}>
          <Switch
            data-field="lock"
            size="small"
            checked={lock}
            onChange={(on) => {
              setLock(on);
              if (on && source) setCrop(centredBox(source.w, source.h, ratio));
            }}
          />
          锁定比率（与输出同比，防止拉伸）
        </label>
        <div data-part="status" style={{ fontSize: 12, color: '#666' }}>
          {status}
        </div>
      </div>
    </Modal>
  );
}

export default CustomResolutionDialog;
