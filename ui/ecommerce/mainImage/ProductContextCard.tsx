// The left card of the studio: the product photo (picker or drop), the analysis with its models and
// tags, the selling points and the main-image type.

import { useEffect, useRef, useState } from 'react';
import { Button, Card, Image, Select, Space, Spin, Tag, Typography } from 'antd';
import { StarFilled } from '@ant-design/icons';
import type { ModelOption } from '@core/catalogue/models-config';
import { ModelSelect } from '@kit/controls';
import { analysisTags } from './analysisText';
import { SellingPointEditor } from './SellingPointEditor';
import type { MainImageProduct } from './state';
import { MAIN_IMAGE_TYPES } from './styleVocabulary';
import { removeProductImage, takeInDrop, takeInProductFile, useStudioActivity } from './studioActions';
import { HiddenFileInput } from '@kit/controls/HiddenFileInput';

export interface ProductContextCardProps {
  product: MainImageProduct;
  onPatch: (patch: Partial<MainImageProduct>) => void;
  analysisCost: number;
  mainImageType: string;
  onMainImageTypeChange: (key: string) => void;
  onOpenDrawer: () => void;
  onAnalyse: () => void;
  analysisOptions: ModelOption[];
  drawingOptions: ModelOption[];
  onDrawingModelChange: (value: string) => void;
  rootPath: string | null;
}

const DROP_ZONE_ATTR = 'data-drop-zone';

/** A titled model select showing the first option while none is chosen. */
function ModelField(props: {
  title: string;
  options: ProductContextCardProps['analysisOptions'];
  value: string;
  onChange: (value: string) => void;
}) {
  return (
    <div style={{ marginTop: 8 }}>
      <Typography.Text type="secondary">{props.title}</Typography.Text>
      <ModelSelect
        style={{ width: '100%' }}
        options={props.options}
        value={props.value || props.options[0]?.value}
        onChange={props.onChange}
      />
    </div>
  );
}

export function ProductContextCard(props: ProductContextCardProps) {
  const { product, onPatch, analysisCost, rootPath } = props;
  const analysing = useStudioActivity((s) => s.analysing);
  const processing = useStudioActivity((s) => s.processing);
  const [dragOver, setDragOver] = useState(false);
  const cardRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const rootRef = useRef(rootPath);
  useEffect(() => {
    rootRef.current = rootPath;
  }, [rootPath]);

  // The whole document is watched in the capture phase, so a file dropped anywhere never opens in the
  // web view; only a drop inside this card is taken in.
  useEffect(() => {
    const onDragOver = (e: DragEvent) => e.preventDefault();
    const onDrop = (e: DragEvent) => {
      e.preventDefault();
      const target = e.target instanceof Element ? e.target : null;
      if (!target?.closest(`[${DROP_ZONE_ATTR}]`)) return;
      if (!cardRef.current?.contains(target)) return;
      setDragOver(false);
      if (e.dataTransfer) void takeInDrop(e.dataTransfer, rootRef.current);
    };
    document.addEventListener('dragover', onDragOver, true);
    document.addEventListener('drop', onDrop, true);
    return () => {
      document.removeEventListener('dragover', onDragOver, true);
      document.removeEventListener('drop', onDrop, true);
    };
  }, []);

  const pick = () => {
    if (!processing) inputRef.current?.click();
  };
  const tags = analysisTags(product.analysis);
  const typeValue = props.mainImageType || MAIN_IMAGE_TYPES[0].key;

  return (
    <div
      ref={cardRef}
      {...{ [DROP_ZONE_ATTR]: 'product' }}
      onDragEnter={() => setDragOver(true)}
      onDragOver={() => !dragOver && setDragOver(true)}
      onDragLeave={(e) => {
        const next = e.relatedTarget;
        if (next instanceof Node && cardRef.current?.contains(next)) return;
        setDragOver(false);
      }}
    >
      <Card title="商品上下文" size="small" data-testid="product-context-card">
        <HiddenFileInput
          inputRef={inputRef}
          testId="product-file-input"
          onFile={(file) => {
            if (file) void takeInProductFile(file, rootPath);
          }}
        />
        {product.image ? (
          <div style={{ position: 'relative', height: 140, textAlign: 'center', background: '#fafafa' }}>
            <Image src={product.image.url} alt="商品图" height={140} style={{ objectFit: 'contain' }} />
            <Button
              size="small"
              title="删除图片"
              style={{ position: 'absolute', top: 4, right: 4 }}
              onClick={removeProductImage}
            >
              ×
            </Button>
            <Button size="small" style={{ position: 'absolute', bottom: 4, right: 4 }} onClick={pick}>
              换图
            </Button>
          </div>
        ) : (
          <div
            role="button"
            data-testid="product-drop-box"
            onClick={pick}
            style={{
              height: 140,
              border: `1px dashed ${dragOver ? '#1677ff' : '#d9d9d9'}`,
              background: dragOver ? '#e6f4ff' : '#fafafa',
              borderRadius: 6,
              display: 'flex',
              alignItems: 'center',
              justifyContent: 'center',
              cursor: processing ? 'default' : 'pointer',
            }}
          >
            {processing ? (
              <Space>
                <Spin size="small" />
                处理图片中…
              </Space>
            ) : dragOver ? (
              '松开以载入'
            ) : (
              '拖放图片到此处'
            )}
          </div>
        )}
        <Button
          block
          style={{ marginTop: 8, background: '#4CAF50', color: '#fff', borderColor: '#4CAF50' }}
          disabled={!product.image || processing}
          loading={analysing}
          onClick={props.onAnalyse}
          data-testid="analyse-button"
        >
          {analysing ? '分析中…' : `一键分析（${analysisCost > 0 ? analysisCost : '?'} 翎币）`}
        </Button>
        <ModelField
          title="分析模型（视觉理解）"
          options={props.analysisOptions}
          value={product.analysisModel}
          onChange={(analysisModel) => onPatch({ analysisModel })}
        />
        <ModelField
          title="绘图模型（图像生成）"
          options={props.drawingOptions}
          value={product.drawingModel}
          onChange={(drawingModel) => {
            onPatch({ drawingModel });
            props.onDrawingModelChange(drawingModel);
          }}
        />
        <Button block style={{ marginTop: 8 }} onClick={props.onOpenDrawer}>
          管理提示词模板
        </Button>
        <div style={{ minHeight: 60, marginTop: 8 }} data-testid="analysis-status">
          {analysing ? (
            <Space>
              <Spin size="small" />
              正在识别商品
            </Space>
          ) : product.analysis ? (
            <Space size={[4, 4]} wrap>
              {tags.map((t) => (
                <Tag key={t.text} color={t.color}>
                  {t.text}
                </Tag>
              ))}
            </Space>
          ) : (
            <Typography.Text type="secondary">未分析（点击「一键分析」开始）</Typography.Text>
          )}
        </div>
        <SellingPointEditor
          value={product.sellingPoints}
          onChange={(sellingPoints) => onPatch({ sellingPoints })}
          categoryHint={product.analysis?.category}
        />
        <div style={{ marginTop: 8 }}>
          <Typography.Text type="secondary">
            主图类型（共 {MAIN_IMAGE_TYPES.length} 种 · 单选）
          </Typography.Text>
          <Select
            style={{ width: '100%' }}
            value={typeValue}
            onChange={props.onMainImageTypeChange}
            options={MAIN_IMAGE_TYPES.map((t, i) => ({
              value: t.key,
              label:
                i === 0 ? (
                  <Space size={4}>
                    <StarFilled style={{ color: '#fa8c16' }} />
                    {t.label} 推荐
                  </Space>
                ) : (
                  t.label
                ),
            }))}
          />
        </div>
      </Card>
    </div>
  );
}
