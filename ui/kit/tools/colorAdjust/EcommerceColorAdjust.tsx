// The colour page "智能调色": brightness, contrast, saturation and temperature computed per pixel, the same
// computation for the live preview (on a smaller copy) and for the saved picture.
import { useEffect, useRef, useState } from 'react';
import { Button, Select, Slider, Space } from 'antd';
import { objectFields, usePageMemory } from '@core/shop/usePageMemory';
import { loadImageElement } from '@kit/drawing/resolution';
import { EcommerceLayout, ParameterSection } from '@kit/layout';
import { ToolPreview, toolPagePanels, UploadSection, useCanvasRun, useTakeToolFile } from '../toolParts';
import { useToolImage } from '../useToolImage';
import {
  COLOR_ADJUST_PRESETS,
  DEFAULT_COLOR_SETTINGS as D,
  adjustPixels,
  applyColorPreset,
  colorFileName,
  temperatureLabel,
  type ColorSettings,
} from './colorModel';
import { RefreshIcon } from '@kit/controls/RefreshHelpIcons';

export const COLOR_FOLDER = 'secai-tiaozheng';
const TAG = '[EcommerceColorAdjust]';
const PREVIEW_EDGE = 640;

/** The picture drawn on a canvas of at most `edge` on its longest side, adjusted. */
function adjustedCanvas(img: HTMLImageElement, s: ColorSettings, edge = Infinity): HTMLCanvasElement {
  const k = Math.min(1, edge / Math.max(img.naturalWidth, img.naturalHeight));
  const w = Math.max(1, Math.round(img.naturalWidth * k));
  const h = Math.max(1, Math.round(img.naturalHeight * k));
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  if (!ctx) throw new Error('无法创建画布上下文');
  ctx.drawImage(img, 0, 0, w, h);
  const data = ctx.getImageData(0, 0, w, h);
  adjustPixels(data.data, s);
  ctx.putImageData(data, 0, 0);
  return canvas;
}

export default function EcommerceColorAdjust() {
  const tool = useToolImage('color-adjust');
  const { image, result } = tool;
  const [s, setS] = useState<ColorSettings>(D);
  const [selectedPreset, setSelectedPreset] = useState('original');
  const [generating, setGenerating] = useState(false);
  const [previewUrl, setPreviewUrl] = useState<string | null>(null);
  const loaded = useRef<{ url: string; img: HTMLImageElement } | null>(null);

  usePageMemory(
    'color-adjust',
    {
      ...objectFields(s, setS, ['brightness', 'contrast', 'saturation', 'temperature']),
      selectedPreset: [selectedPreset, setSelectedPreset],
      generating: [generating, setGenerating],
    },
    { clearOnReset: 'all' },
  );

  // The live preview: the settings applied to a smaller copy, a moment after the last change.
  useEffect(() => {
    let alive = true;
    if (!image) return;
    const timer = setTimeout(async () => {
      try {
        if (loaded.current?.url !== image)
          loaded.current = { url: image, img: await loadImageElement(image) };
        if (alive) setPreviewUrl(adjustedCanvas(loaded.current.img, s, PREVIEW_EDGE).toDataURL('image/png'));
      } catch (e) {
        console.warn(TAG + ' 预览失败:', e);
      }
    }, 60);
    return () => {
      alive = false;
      clearTimeout(timer);
    };
  }, [image, s]);

  const take = useTakeToolFile(tool, TAG);

  const run = useCanvasRun(tool, setGenerating, {
    folder: COLOR_FOLDER,
    tag: TAG,
    done: '调色完成！',
    failed: '调色失败，请重试',
  });
  const apply = () => run(colorFileName(), (img) => adjustedCanvas(img, s));

  const refresh = () => {
    setS(D);
    setSelectedPreset('original');
    setGenerating(false);
    tool.resetPage();
  };

  const slider = (
    label: string,
    key: keyof ColorSettings,
    min: number,
    max: number,
    fmt: (v: number) => string,
  ) => (
    <div key={key}>
      {label} <span data-testid={'color-' + key}>{fmt(s[key])}</span>
      <Slider min={min} max={max} value={s[key]} onChange={(v) => setS({ ...s, [key]: v as number })} />
    </div>
  );

  return (
    <EcommerceLayout
      title="智能调色"
      titleExtra={<RefreshIcon tip="刷新页面（回到初始状态）" onRefresh={refresh} />}
      description="调整图片亮度、对比度、饱和度、色温"
      featureTag="调色"
      materialsTitle="批量调色"
      operationPanel={
        <Space direction="vertical" style={{ width: '100%' }}>
          <UploadSection hasImage={!!image} testId="color-file" onFile={(f) => void take(f, false)} />
          <ParameterSection title="风格选择">
            <Select
              data-testid="color-preset"
              style={{ width: '100%' }}
              value={selectedPreset}
              onChange={(key) => {
                setSelectedPreset(key);
                setS(applyColorPreset(s, key));
              }}
              options={COLOR_ADJUST_PRESETS.map((p) => ({ value: p.key, label: p.label }))}
            />
          </ParameterSection>
          <ParameterSection title="参数调整">
            {slider('亮度', 'brightness', 50, 150, (v) => v + '%')}
            {slider('对比度', 'contrast', 50, 150, (v) => v + '%')}
            {slider('饱和度', 'saturation', 0, 200, (v) => v + '%')}
            {slider('色温', 'temperature', -50, 50, temperatureLabel)}
          </ParameterSection>
          <Button
            type="primary"
            block
            data-testid="color-run"
            loading={generating}
            onClick={() => void apply()}
          >
            应用调色
          </Button>
        </Space>
      }
      previewPanel={
        <ToolPreview tool={tool} name={colorFileName()} onFile={(f) => void take(f, true)}>
          <div style={{ textAlign: 'center' }}>
            <img
              data-testid="color-preview"
              src={previewUrl ?? image ?? undefined}
              alt=""
              style={{ maxWidth: '100%', maxHeight: '60vh' }}
            />
            <div style={{ color: '#999' }}>实时预览效果</div>
          </div>
        </ToolPreview>
      }
      {...toolPagePanels({
        steps: [
          ['上传图片', '支持JPG、PNG等常见格式'],
          ['调整参数', '拖动滑块调整亮度、对比度等'],
          ['选择预设', '快速应用预设风格'],
          ['预览保存', '实时预览效果并保存'],
        ],
        hasResult: !!result,
        busy: generating,
        busyText: '调色中...',
        folder: COLOR_FOLDER,
        tool,
      })}
    />
  );
}
