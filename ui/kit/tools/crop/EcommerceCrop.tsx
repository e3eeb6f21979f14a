// The crop page "画面裁剪": platform sizes and fixed sizes are cut by covering the size and cutting the
// centre; free mode cuts the box the seller drags. The PNG is saved into the page's gallery folder.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { Button, InputNumber, Select, Space } from 'antd';
import { LockOutlined, UnlockOutlined } from '@ant-design/icons';
import { objectFields, usePageMemory } from '@core/shop/usePageMemory';
import { cropAndScale, fitToSize, loadImageElement, type CropBox } from '@kit/drawing/resolution';
import { EcommerceLayout, ParameterSection } from '@kit/layout';
import { GuideDialog } from '../GuideText';
import { CROP_GUIDE } from '../guides';
import { ToolPreview, toolPagePanels, UploadSection, useCanvasRun, useTakeToolFile } from '../toolParts';
import { useToolImage } from '../useToolImage';
import {
  CROP_PLATFORM_PRESETS,
  DEFAULT_CROP_SETTINGS as D,
  changeSide,
  choosePlatform,
  cropFileName,
  cropSizeLabel,
  dragBox,
  initialFreeBox,
  presetOptionLabel,
  type CropSettings,
} from './cropModel';
import { RefreshHelpIcons } from '@kit/controls/RefreshHelpIcons';

export const CROP_FOLDER = 'tupian-caijian';
const TAG = '[EcommerceCrop]';

/** The picture with the free crop box over it; the box moves by dragging it and resizes at its corner. */
function FreeCropPreview({
  url,
  natural,
  box,
  onBox,
}: {
  url: string;
  natural: { w: number; h: number };
  box: CropBox;
  onBox: (b: CropBox) => void;
}) {
  const img = useRef<HTMLImageElement>(null);
  const drag = useRef<{ kind: 'move' | 'resize'; x: number; y: number; start: CropBox } | null>(null);
  const [shown, setShown] = useState({ w: 0, h: 0 });
  const scale = shown.w > 0 ? shown.w / natural.w : 1;
  const down = (kind: 'move' | 'resize', e: ReactPointerEvent) => {
    e.stopPropagation();
    (e.target as Element).setPointerCapture?.(e.pointerId);
    drag.current = { kind, x: e.clientX, y: e.clientY, start: box };
  };
  const move = (e: ReactPointerEvent) => {
    const d = drag.current;
    if (!d) return;
    onBox(
      dragBox(d.start, d.kind, (e.clientX - d.x) / scale, (e.clientY - d.y) / scale, natural.w, natural.h),
    );
  };
  return (
    <div
      style={{ position: 'relative', display: 'inline-block' }}
      onPointerMove={move}
      onPointerUp={() => (drag.current = null)}
    >
      <img
        ref={img}
        src={url}
        alt=""
        onLoad={(e) => setShown({ w: e.currentTarget.clientWidth, h: e.currentTarget.clientHeight })}
        style={{ maxWidth: '100%', maxHeight: '60vh', display: 'block' }}
      />
      <div
        data-testid="crop-box"
        onPointerDown={(e) => down('move', e)}
        style={{
          position: 'absolute',
          left: box.x * scale,
          top: box.y * scale,
          width: box.w * scale,
          height: box.h * scale,
          border: '2px solid #1677ff',
          boxShadow: '0 0 0 9999px rgba(0,0,0,0.35)',
          cursor: 'move',
          touchAction: 'none',
        }}
      >
        <div
          data-testid="crop-handle"
          onPointerDown={(e) => down('resize', e)}
          style={{
            position: 'absolute',
            right: -6,
            bottom: -6,
            width: 12,
            height: 12,
            background: '#1677ff',
            cursor: 'nwse-resize',
          }}
        />
      </div>
    </div>
  );
}

export default function EcommerceCrop() {
  const tool = useToolImage('crop');
  const { image, result } = tool;
  const [s, setS] = useState<CropSettings>(D);
  const [generating, setGenerating] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [natural, setNatural] = useState<{ url: string; w: number; h: number } | null>(null);
  const [freeBox, setFreeBox] = useState<CropBox | null>(null);
  const size = natural && natural.url === image ? natural : null;

  usePageMemory(
    'crop',
    {
      ...objectFields(s, setS, [
        'cropMode',
        'aspectRatio',
        'customWidth',
        'customHeight',
        'lockRatio',
        'selectedPlatform',
      ]),
      generating: [generating, setGenerating],
    },
    { clearOnReset: 'all' },
  );

  useEffect(() => {
    let alive = true;
    if (!image) return;
    void loadImageElement(image)
      .then((img) => {
        if (!alive) return;
        setNatural({ url: image, w: img.naturalWidth, h: img.naturalHeight });
        setFreeBox(initialFreeBox(img.naturalWidth, img.naturalHeight));
      })
      .catch((e) => console.warn(TAG + ' 图片尺寸读取失败:', e));
    return () => {
      alive = false;
    };
  }, [image]);

  const take = useTakeToolFile(tool, TAG);

  const run = useCanvasRun(tool, setGenerating, {
    folder: CROP_FOLDER,
    tag: TAG,
    done: '裁剪完成！',
    failed: '裁剪失败，请重试',
  });
  const crop = () =>
    run(cropFileName(), (img) =>
      s.cropMode === 'free' && freeBox
        ? cropAndScale(img, freeBox, {})
        : fitToSize(img, { w: s.customWidth, h: s.customHeight }, true),
    );

  const refresh = () => {
    setS(D);
    setGenerating(false);
    tool.resetPage();
  };

  const framed = s.cropMode !== 'free';
  const operation = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <UploadSection hasImage={!!image} testId="crop-file" onFile={(f) => void take(f, false)} />
      <ParameterSection title="参数调整">
        <Space wrap>
          {(
            [
              ['free', '自由裁剪'],
              ['fixed', '固定比例'],
              ['platform', '平台预设'],
            ] as const
          ).map(([m, label]) => (
            <Button
              key={m}
              type={s.cropMode === m ? 'primary' : 'default'}
              onClick={() => setS({ ...s, cropMode: m })}
            >
              {label}
            </Button>
          ))}
        </Space>
        {s.cropMode === 'fixed' && (
          <Space style={{ marginTop: 8 }}>
            宽度
            <InputNumber
              min={100}
              max={4096}
              value={s.customWidth}
              onChange={(v) => setS(changeSide(s, 'width', v))}
            />
            <Button
              icon={s.lockRatio ? <LockOutlined /> : <UnlockOutlined />}
              onClick={() => setS({ ...s, lockRatio: !s.lockRatio })}
            />
            高度
            <InputNumber
              min={100}
              max={4096}
              value={s.customHeight}
              onChange={(v) => setS(changeSide(s, 'height', v))}
            />
          </Space>
        )}
        {s.cropMode === 'platform' && (
          <Select
            data-testid="crop-platform"
            style={{ width: '100%', marginTop: 8 }}
            placeholder="选择电商平台"
            value={s.selectedPlatform ?? undefined}
            onChange={(key) => setS(choosePlatform(s, key))}
            options={CROP_PLATFORM_PRESETS.map((p) => ({ value: p.key, label: presetOptionLabel(p) }))}
          />
        )}
        {s.cropMode === 'free' && (
          <div style={{ marginTop: 8, color: '#999' }}>拖拽预览区中的裁剪框进行调整</div>
        )}
      </ParameterSection>
      <Button type="primary" block data-testid="crop-run" loading={generating} onClick={() => void crop()}>
        裁剪图片
      </Button>
    </Space>
  );

  const frameRatio = s.customWidth / s.customHeight;
  const preview = (
    <ToolPreview tool={tool} name={cropFileName()} onFile={(f) => void take(f, true)}>
      {image && (
        <div style={{ textAlign: 'center' }}>
          {s.cropMode === 'free' && size && freeBox ? (
            <FreeCropPreview url={image} natural={size} box={freeBox} onBox={setFreeBox} />
          ) : (
            <div style={{ position: 'relative', display: 'inline-block' }}>
              <img src={image} alt="" style={{ maxWidth: '100%', maxHeight: '60vh', display: 'block' }} />
              {framed && size && (
                <div
                  style={{
                    position: 'absolute',
                    inset: 0,
                    margin: 'auto',
                    aspectRatio: String(frameRatio),
                    maxWidth: '100%',
                    maxHeight: '100%',
                    border: '2px dashed #1677ff',
                  }}
                />
              )}
            </div>
          )}
          <div style={{ color: '#666', marginTop: 6 }}>{cropSizeLabel(s)}</div>
        </div>
      )}
    </ToolPreview>
  );

  return (
    <EcommerceLayout
      title="画面裁剪"
      titleExtra={
        <Space>
          <RefreshHelpIcons refreshTip="刷新页面" onRefresh={refresh} onHelp={() => setHelpOpen(true)} />
        </Space>
      }
      description="裁剪图片，支持电商平台尺寸预设"
      operationPanel={operation}
      previewPanel={preview}
      featureTag="裁剪"
      {...toolPagePanels({
        steps: [
          ['上传图片', '支持各种尺寸的商品图'],
          ['选择裁剪方式', '自由裁剪或选择平台预设'],
          ['调整裁剪区域', '拖拽调整裁剪框位置和大小'],
          ['导出图片', '按选定尺寸导出'],
        ],
        hasResult: !!result,
        busy: generating,
        busyText: '裁剪中...',
        folder: CROP_FOLDER,
        tool,
      })}
    >
      <GuideDialog open={helpOpen} text={CROP_GUIDE} onClose={() => setHelpOpen(false)} />
    </EcommerceLayout>
  );
}
