// The comparison page "对比图": pictures in the slots of a layout, each with its label, composed into one
// picture in the layout's grid and saved into the page's gallery folder.
import { useRef, useState } from 'react';
import { App as AntApp, Badge, Button, Input, Space, Tooltip } from 'antd';
import { AppstoreOutlined } from '@ant-design/icons';
import { keepableFileUrl, trackIntake } from '@kit/intake';
import { sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { pageReset, usePageMemory } from '@core/shop/usePageMemory';
import {
  ImageConstraintError,
  describeNormalizationFailure,
  normalizeReferenceImage,
} from '@core/tasks/referenceImageNormalizer';
import { fitPlacement } from '@kit/drawing/resolution';
import { loadImageElement } from '@kit/drawing/resolution';
import { EcommerceLayout, ParameterSection } from '@kit/layout';
import { GuideDialog } from '../GuideText';
import { COMPARE_GUIDE } from '../guides';
import { ToolGallery } from '../ToolGallery';
import { ResultView, SaveToWorksButton, TutorialCard, saveCanvas } from '../toolParts';
import {
  COMPARE_LAYOUTS,
  LABEL_BAND,
  compareFileName,
  compareGrid,
  filledCount,
  gallerySlot,
  layoutOf,
  slotLabel,
  type CompareLayout,
} from './compareModel';
import { HiddenFileInput } from '@kit/controls/HiddenFileInput';
import { RefreshHelpIcons } from '@kit/controls/RefreshHelpIcons';

export const COMPARE_FOLDER = 'duibitu-shengcheng';
const SLOTS_KEY = 'compare:slotImages';
const RESULT_KEY = 'compare:resultImage';

const keepable = (images: Record<string, string>) =>
  Object.fromEntries(Object.entries(images).filter(([, u]) => u && !u.startsWith('blob:')));

/** The comparison picture: every slot's picture fitted into its cell on white, its label under it. */
async function composeComparison(
  layout: CompareLayout,
  images: Record<string, string>,
  labels: Record<string, string>,
): Promise<HTMLCanvasElement> {
  const grid = compareGrid(layout);
  const canvas = document.createElement('canvas');
  canvas.width = grid.width;
  canvas.height = grid.height;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('无法创建画布上下文');
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, grid.width, grid.height);
  for (const cell of grid.cells) {
    ctx.fillStyle = '#f5f5f5';
    ctx.fillRect(cell.x, cell.y, cell.w, cell.h);
    const url = images[cell.slot];
    if (url) {
      const img = await loadImageElement(url);
      const p = fitPlacement(img.naturalWidth, img.naturalHeight, cell.w, cell.h, false);
      ctx.drawImage(img, cell.x + p.dx, cell.y + p.dy, p.dw, p.dh);
    }
    ctx.fillStyle = '#262626';
    ctx.font = 'bold 30px sans-serif';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(slotLabel(layout, cell.slot, labels), cell.x + cell.w / 2, cell.y + cell.h + LABEL_BAND / 2);
  }
  return canvas;
}

export default function EcommerceCompare() {
  const { message } = AntApp.useApp();
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const [layoutKey, setLayoutKey] = useState('left-right');
  const [slotLabels, setSlotLabels] = useState<Record<string, string>>({});
  const [images, setImagesState] = useState<Record<string, string>>(() => {
    const v = sessionStore.getJson(SLOTS_KEY);
    return v && typeof v === 'object' ? (v as Record<string, string>) : {};
  });
  const [result, setResultState] = useState<string | null>(() => sessionStore.get(RESULT_KEY));
  const [generating, setGenerating] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const picker = useRef<HTMLInputElement>(null);
  const pickFor = useRef<string | null>(null);
  const layout = layoutOf(layoutKey);

  usePageMemory(
    'compare',
    {
      layout: [layoutKey, setLayoutKey],
      slotLabels: [slotLabels, setSlotLabels],
      generating: [generating, setGenerating],
    },
    { clearOnReset: 'all' },
  );

  const setImages = (next: Record<string, string>) => {
    setImagesState(next);
    const kept = keepable(next);
    if (Object.keys(kept).length > 0) sessionStore.setJson(SLOTS_KEY, kept);
    else sessionStore.remove(SLOTS_KEY);
  };
  const setResult = (url: string | null) => {
    setResultState(url);
    if (url && !url.startsWith('blob:')) sessionStore.set(RESULT_KEY, url);
    else sessionStore.remove(RESULT_KEY);
  };

  const takeFile = (slot: string, file: File) => trackIntake(() => takeFileNow(slot, file));
  const takeFileNow = async (slot: string, file: File) => {
    if (!file.type.startsWith('image/')) {
      message.warning('请选择图片文件');
      return;
    }
    try {
      const normalized = await normalizeReferenceImage(file);
      const url = await keepableFileUrl(file, normalized.dataUrl, root, 'compare', {
        staging: '[商品对比] 图片落盘失败，用 data url 兜底:',
        converting: '[商品对比] 转换失败:',
      });
      setImages({ ...images, [slot]: url });
      message.success(slotLabel(layout, slot, {}) + ' 图片上传成功');
    } catch (e) {
      message.error(e instanceof ImageConstraintError ? describeNormalizationFailure(e) : '图片读取失败');
    }
  };

  const generate = async () => {
    if (filledCount(layout, images) === 0) {
      message.warning('请至少上传一张对比图片');
      return;
    }
    setGenerating(true);
    try {
      const canvas = await composeComparison(layout, images, slotLabels);
      const { url } = await saveCanvas(root, COMPARE_FOLDER, compareFileName(), canvas);
      setResult(url);
      message.success('对比图生成成功！');
    } catch (e) {
      console.error('[商品对比]', e);
      message.error('生成失败，请重试');
    } finally {
      setGenerating(false);
    }
  };

  const refresh = () => {
    setLayoutKey('left-right');
    setSlotLabels({});
    setImages({});
    setResult(null);
    setGenerating(false);
    pageReset({ pageKeys: ['compare'], sessionKeys: [SLOTS_KEY, RESULT_KEY] });
  };

  const filled = filledCount(layout, images);
  return (
    <EcommerceLayout
      title="对比图"
      titleExtra={
        <Space>
          <RefreshHelpIcons refreshTip="刷新页面" onRefresh={refresh} onHelp={() => setHelpOpen(true)} />
        </Space>
      }
      description="生成前后对比/效果对比/规格对比图"
      featureTag="对比图"
      materialsTitle="对比模板"
      operationPanel={
        <Space direction="vertical" style={{ width: '100%' }}>
          <ParameterSection title="参数配置">
            <div style={{ marginBottom: 6 }}>对比布局</div>
            <Space wrap>
              {COMPARE_LAYOUTS.map((l) => (
                <Tooltip key={l.key} title={l.label}>
                  <Button
                    icon={<AppstoreOutlined />}
                    type={l.key === layoutKey ? 'primary' : 'default'}
                    onClick={() => {
                      setLayoutKey(l.key);
                      setImages({});
                      setResult(null);
                    }}
                  >
                    {l.label}
                  </Button>
                </Tooltip>
              ))}
            </Space>
          </ParameterSection>
          <ParameterSection title="上传设置">
            <div style={{ marginBottom: 6 }}>上传对比图片</div>
            <div style={{ display: 'grid', gridTemplateColumns: `repeat(${layout.columns}, 1fr)`, gap: 8 }}>
              {layout.slots.map((slot) => {
                const label = slotLabel(layout, slot, {});
                return (
                  <div key={slot}>
                    <div>{label}</div>
                    <div
                      data-testid={'compare-slot-' + slot}
                      onClick={() => {
                        pickFor.current = slot;
                        picker.current?.click();
                      }}
                      onDragOver={(e) => e.preventDefault()}
                      onDrop={(e) => {
                        e.preventDefault();
                        const f = e.dataTransfer.files?.[0];
                        if (f) void takeFile(slot, f);
                      }}
                      style={{
                        aspectRatio: '1',
                        border: '1px dashed #d9d9d9',
                        display: 'grid',
                        placeItems: 'center',
                        cursor: 'pointer',
                        overflow: 'hidden',
                        position: 'relative',
                      }}
                    >
                      {images[slot] ? (
                        <>
                          <img src={images[slot]} alt="" style={{ maxWidth: '100%', maxHeight: '100%' }} />
                          <span
                            style={{
                              position: 'absolute',
                              bottom: 2,
                              fontSize: 11,
                              color: '#fff',
                              background: 'rgba(0,0,0,0.4)',
                            }}
                          >
                            点击更换 / 拖入图片
                          </span>
                        </>
                      ) : (
                        <span style={{ color: '#999', fontSize: 12 }}>点击/拖入{label}</span>
                      )}
                    </div>
                    <Input
                      size="small"
                      placeholder="标注文字"
                      value={slotLabels[slot] ?? ''}
                      onChange={(e) => setSlotLabels({ ...slotLabels, [slot]: e.target.value })}
                    />
                  </div>
                );
              })}
            </div>
            <HiddenFileInput
              inputRef={picker}
              testId="compare-file"
              onFile={(f) => {
                if (f && pickFor.current) void takeFile(pickFor.current, f);
              }}
            />
          </ParameterSection>
          <Button
            type="primary"
            block
            data-testid="compare-run"
            loading={generating}
            onClick={() => void generate()}
          >
            生成对比图
          </Button>
        </Space>
      }
      previewPanel={
        result ? (
          <ResultView url={result}>
            <SaveToWorksButton root={root} url={result} name={compareFileName()} />
          </ResultView>
        ) : (
          <div style={{ color: '#999', textAlign: 'center', padding: 40 }}>
            选择布局并上传图片后生成对比图
          </div>
        )
      }
      tutorialPanel={
        <TutorialCard
          steps={[
            ['选择对比布局', '左右/上下/四宫格/九宫格'],
            ['上传对比图片', '按位置上传对比图片素材'],
            ['添加说明文字', '为对比图添加说明标注'],
            ['生成对比图', '点击生成对比效果图'],
          ]}
        />
      }
      statusBar={
        <Space>
          {result && <Badge status="success" text="生成完成" />}
          {generating && <Badge status="processing" text="生成中..." />}
          {filled > 0 && (
            <Badge status="default" text={'已上传 ' + filled + '/' + layout.slots.length + ' 张'} />
          )}
        </Space>
      }
      galleryPanel={
        <ToolGallery
          folder={COMPARE_FOLDER}
          onSendToReference={(url) => {
            const slot = gallerySlot(layout, images);
            setImages({ ...images, [slot]: url });
            message.success('已添加到' + slotLabel(layout, slot, {}) + '槽位');
          }}
        />
      }
    >
      <GuideDialog open={helpOpen} text={COMPARE_GUIDE} onClose={() => setHelpOpen(false)} />
    </EcommerceLayout>
  );
}
