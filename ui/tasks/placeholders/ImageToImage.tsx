// "图生图": a source image, reference images, an enhancement type and a preset style. Nothing is sent to the
// service: "强化生成" waits three seconds and shows the chosen reference, or the source, marked as an example.
// "保存到作品库" writes it into works/其它.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { App as AntApp, Button, Image, Popconfirm, Space, Tag } from 'antd';
import { CheckCircleFilled, DeleteOutlined, PlusOutlined } from '@ant-design/icons';
import { useStore } from '@core/session/store';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { uploadReferenceImage } from '@kit/intake';
import { ToolGallery } from '@kit/tools/ToolGallery';
import {
  ENHANCE_TYPES,
  IMAGE_FOLDER,
  IMAGE_PAGE_KEY,
  PRESET_STYLES,
  imageResultNote,
  imageResultOf,
  readImageImages,
  writeImageImages,
  type ImageReference,
} from './placeholderModel';
import {
  AddTile,
  EmptyPreview,
  ExampleNote,
  IMAGE_GUIDE,
  PlaceholderFrame,
  RunSettings,
  RunTags,
  SaveResult,
  TILE,
  usePlaceholderRun,
} from './placeholderParts';
import { HiddenFileInput } from '@kit/controls/HiddenFileInput';

const TIPS: Array<[string, string]> = [
  ['上传原图', '上传要强化的原始图片'],
  ['添加参考图', '可上传多张参考图用于风格引导（可选）'],
  ['选择强化类型', '根据需求选择不同的强化效果'],
];

export default function ImageToImage() {
  const { message } = AntApp.useApp();
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const [initial] = useState(readImageImages);
  const [originalImage, setOriginalImage] = useState<string | null>(initial.originalImage);
  const [references, setReferences] = useState<ImageReference[]>(initial.referenceImages);
  const [selectedReference, setSelectedReference] = useState<string | null>(null);
  const [enhanceType, setEnhanceType] = useState('upscale');
  const [styleStrength, setStyleStrength] = useState(50);
  const [presetStyle, setPresetStyle] = useState('none');
  const [resultImage, setResultImage] = useState<string | null>(null);
  const sourceInput = useRef<HTMLInputElement>(null);
  const referenceInput = useRef<HTMLInputElement>(null);
  const latest = useRef({ references, selectedReference, originalImage });
  useLayoutEffect(() => {
    latest.current = { references, selectedReference, originalImage };
  });

  const run = usePlaceholderRun(IMAGE_PAGE_KEY, {
    selectedReference: [selectedReference, setSelectedReference],
    enhanceType: [enhanceType, setEnhanceType],
    styleStrength: [styleStrength, setStyleStrength],
    presetStyle: [presetStyle, setPresetStyle],
    resultImage: [resultImage, setResultImage],
  });

  useEffect(() => {
    writeImageImages({ originalImage, referenceImages: references });
  }, [originalImage, references]);

  /** Takes a file in; undefined when it is no image or the upload failed (both only logged). */
  const stage = async (file: File, role: 'product' | 'style', what: string) => {
    if (!file.type.startsWith('image/')) return undefined;
    const res = await uploadReferenceImage(file, role, { prefix: 'image-to-image' });
    if (!res.success || !res.image?.url) {
      console.warn(what + '上传失败:', res.error);
      return undefined;
    }
    try {
      return {
        image: res.image,
        url: await normalizeToPersistableUrl(res.image.url, file, root, IMAGE_PAGE_KEY),
      };
    } catch (e) {
      console.warn(
        role === 'product'
          ? '[ImageToImage] 原图落盘失败，用原 url 兜底:'
          : '[ImageToImage] 参考图落盘失败，用原 url 兜底:',
        e,
      );
      return { image: res.image, url: res.image.url };
    }
  };

  const takeSource = async (file: File | undefined) => {
    if (!file) return;
    try {
      const got = await stage(file, 'product', '原图');
      if (got) setOriginalImage(got.url);
    } catch (e) {
      console.warn('原图上传失败:', e);
    }
  };

  const takeReference = async (file: File | undefined) => {
    if (!file) return;
    try {
      const got = await stage(file, 'style', '参考图');
      if (!got) return;
      setReferences((list) => [
        ...list,
        {
          id: got.image.id,
          name: got.image.name || '参考图-' + (list.length + 1),
          thumbnail: got.url,
          url: got.url,
          type: 'reference',
        },
      ]);
    } catch (e) {
      console.warn('参考图上传失败:', e);
    }
  };

  const removeReference = (id: string) => {
    setReferences((list) => list.filter((r) => r.id !== id));
    if (selectedReference === id) setSelectedReference(null);
    message.success('已删除参考图');
  };

  const generate = () => {
    if (!originalImage) return void message.warning('请先上传原图');
    run.start(() => {
      const { references: refs, selectedReference: chosen, originalImage: source } = latest.current;
      setResultImage(imageResultOf(refs, chosen, source ?? ''));
      message.info(imageResultNote(refs, chosen));
    });
  };

  const reset = () => {
    setOriginalImage(null);
    setReferences([]);
    setSelectedReference(null);
    setResultImage(null);
    setEnhanceType('upscale');
    setStyleStrength(50);
    setPresetStyle('none');
    run.reset();
  };

  const operation = (
    <Space orientation="vertical" style={{ width: '100%' }} size={12}>
      <div>
        <b>原图</b>
        <div
          data-testid="i2i-source"
          role="button"
          style={{ ...TILE, width: '100%', height: 180, marginTop: 6 }}
          onClick={() => sourceInput.current?.click()}
        >
          {originalImage ? (
            <>
              <img src={originalImage} alt="原图" style={{ maxWidth: '100%', maxHeight: 150 }} />
              <span style={{ fontSize: 12, color: '#999' }}>点击更换</span>
            </>
          ) : (
            <>
              <PlusOutlined />
              <span>点击上传原图</span>
              <span style={{ fontSize: 12, color: '#999' }}>支持 PNG/JPG</span>
            </>
          )}
        </div>
        <HiddenFileInput
          inputRef={sourceInput}
          testId="i2i-source-file"
          onFile={(file) => void takeSource(file)}
        />
      </div>
      <div>
        <Space>
          <b>参考图</b>
          <span style={{ color: '#999', fontSize: 12 }}>{selectedReference ? '已选择1张' : '点击选择'}</span>
        </Space>
        <div style={{ display: 'flex', flexWrap: 'wrap', gap: 8, marginTop: 6 }}>
          {references.map((r) => (
            <div
              key={r.id}
              data-testid="i2i-reference"
              role="button"
              style={{
                ...TILE,
                borderStyle: 'solid',
                borderColor: selectedReference === r.id ? '#1677ff' : '#d9d9d9',
              }}
              onClick={() => setSelectedReference(selectedReference === r.id ? null : r.id)}
            >
              <img
                src={r.thumbnail || r.url}
                alt={r.name}
                style={{ width: 96, height: 96, objectFit: 'cover' }}
              />
              {selectedReference === r.id && (
                <CheckCircleFilled style={{ position: 'absolute', top: 4, left: 4, color: '#1677ff' }} />
              )}
              <span onClick={(e) => e.stopPropagation()} style={{ position: 'absolute', top: 2, right: 2 }}>
                <Popconfirm
                  title="删除此参考图?"
                  okText="删除"
                  cancelText="取消"
                  onConfirm={() => removeReference(r.id)}
                >
                  <Button size="small" danger icon={<DeleteOutlined />} aria-label="删除参考图" />
                </Popconfirm>
              </span>
            </div>
          ))}
          <AddTile testId="i2i-add" text="添加" onClick={() => referenceInput.current?.click()} />
        </div>
        <HiddenFileInput
          inputRef={referenceInput}
          testId="i2i-reference-file"
          onFile={(file) => void takeReference(file)}
        />
      </div>
      <RunSettings
        grid={{ title: '强化类型', choices: ENHANCE_TYPES, value: enhanceType, onChange: setEnhanceType }}
        select={{ title: '预设风格', choices: PRESET_STYLES, value: presetStyle, onChange: setPresetStyle }}
        slider={{ label: '参考强度', value: styleStrength, onChange: setStyleStrength }}
        generating={run.generating}
        generateTestId="i2i-generate"
        generateText="强化生成"
        onGenerate={generate}
      />
    </Space>
  );

  const preview = resultImage ? (
    <div data-testid="i2i-result">
      <div style={{ display: 'flex', gap: 12 }}>
        <div style={{ flex: 1, textAlign: 'center' }}>
          <div>原图</div>
          {originalImage && (
            <img src={originalImage} alt="原图" style={{ maxWidth: '100%', maxHeight: '45vh' }} />
          )}
        </div>
        <div style={{ flex: 1, textAlign: 'center' }}>
          <div>结果</div>
          <Image src={resultImage} style={{ maxWidth: '100%', maxHeight: '45vh' }} />
        </div>
      </div>
      <div style={{ textAlign: 'center', marginTop: 8 }}>
        <ExampleNote />
        {root && <SaveResult root={root} url={resultImage} kind="image-to-image" stamp={run.stamp} />}
      </div>
    </div>
  ) : (
    <EmptyPreview text="上传原图并设置参数后强化生成" />
  );

  const status = (
    <RunTags done={!!resultImage} busy={run.generating} doneText="强化完成" busyText="强化中...">
      {originalImage && <Tag>已上传原图</Tag>}
      {selectedReference && <Tag>已选择参考图</Tag>}
    </RunTags>
  );

  return (
    <PlaceholderFrame
      title="图生图"
      refreshTip="刷新页面"
      description="基于参考图生成，强化图片效果"
      tips={TIPS}
      guide={IMAGE_GUIDE}
      helpOpen={run.helpOpen}
      onHelpOpen={run.setHelpOpen}
      onReset={reset}
      status={status}
      operation={operation}
      preview={preview}
      gallery={<ToolGallery folder={IMAGE_FOLDER} height="35vh" />}
    />
  );
}
