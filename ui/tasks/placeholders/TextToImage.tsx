// "文生图": prompt, negative prompt, style, size and up to ten reference images. Nothing is sent to the
// service: "生成图片" waits three seconds and shows the first reference, or the example picture, marked as an
// example. "保存到作品库" writes it into works/其它 and "下载" downloads it.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { App as AntApp, Button, Image, Input, Select, Space, Tag } from 'antd';
import { DeleteOutlined } from '@ant-design/icons';
import { SAMPLE_IMAGE_URL } from '@core/service/env';
import { useStore } from '@core/session/store';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { uploadReferenceImage } from '@kit/intake';
import { randomBase36 } from '@kit/taskList';
import { ToolGallery } from '@kit/tools/ToolGallery';
import bundledSample from './assets/sample.png';
import {
  MAX_TEXT_REFERENCES,
  REFERENCE_TYPES,
  TEXT_FOLDER,
  TEXT_PAGE_KEY,
  TEXT_SIZES,
  TEXT_STYLES,
  labelOf,
  readTextImages,
  textResultNote,
  textResultOf,
  writeTextImages,
  type TextReference,
} from './placeholderModel';
import {
  AddTile,
  EmptyPreview,
  ExampleNote,
  PlaceholderFrame,
  RunSettings,
  RunTags,
  SaveResult,
  TEXT_GUIDE,
  downloadPicture,
  usePlaceholderRun,
} from './placeholderParts';
import { HiddenFileInput } from '@kit/controls/HiddenFileInput';

export const SAMPLE_IMAGE = SAMPLE_IMAGE_URL || bundledSample;

const TIPS: Array<[string, string]> = [
  ['正面提示词', '描述你想要的内容，如：时尚女性模特穿着红色连衣裙，在咖啡厅场景'],
  ['负面提示词', '描述你不想要的内容，如：低质量、变形、模糊'],
  ['参考图片', '可上传参考图，让生成结果更接近期望（可选）'],
  ['风格选择', '选择不同的艺术风格，呈现不同效果'],
];

export default function TextToImage() {
  const { message } = AntApp.useApp();
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const [prompt, setPrompt] = useState('');
  const [negativePrompt, setNegativePrompt] = useState('');
  const [style, setStyle] = useState('realistic');
  const [size, setSize] = useState('1:1');
  const [styleStrength, setStyleStrength] = useState(50);
  const [initial] = useState(readTextImages);
  const [references, setReferences] = useState<TextReference[]>(initial.referenceImages);
  const [resultImage, setResultImage] = useState<string | null>(initial.resultImage);
  const fileInput = useRef<HTMLInputElement>(null);
  const refs = useRef(references);
  useLayoutEffect(() => {
    refs.current = references;
  });

  const run = usePlaceholderRun(TEXT_PAGE_KEY, {
    prompt: [prompt, setPrompt],
    negativePrompt: [negativePrompt, setNegativePrompt],
    style: [style, setStyle],
    size: [size, setSize],
    styleStrength: [styleStrength, setStyleStrength],
  });
  const { stamp } = run;

  useEffect(() => {
    writeTextImages({ referenceImages: references, resultImage });
  }, [references, resultImage]);

  const addReference = (ref: TextReference) => setReferences((list) => [...list, ref]);

  const takeFile = async (file: File | undefined) => {
    if (!file) return;
    if (refs.current.length >= MAX_TEXT_REFERENCES) return void message.warning('最多支持10张参考图');
    try {
      const res = await uploadReferenceImage(file, 'product', { prefix: 'text-to-image' });
      if (!res.success || !res.image?.url) return void message.error(res.error || '上传失败，请重试');
      const url = await normalizeToPersistableUrl(res.image.url, file, root, TEXT_PAGE_KEY);
      addReference({ ...res.image, url, name: res.image.name || file.name, type: 'product' });
      message.success('参考图上传成功');
    } catch (e) {
      console.error('上传参考图失败:', e);
      message.error('上传失败');
    }
  };

  const fromGallery = (url: string) => {
    const list = refs.current;
    if (list.length >= MAX_TEXT_REFERENCES) return void message.warning('最多支持10张参考图');
    if (list.some((r) => r.url === url)) return void message.warning('该图片已在参考图列表中');
    addReference({
      id: 'ref_' + Date.now() + '_' + randomBase36(9),
      url,
      name: '图库图片_' + (list.length + 1),
      type: 'product',
      weight: 0.7,
    });
    message.success('已添加到参考图');
  };

  const generate = () => {
    if (prompt.trim() === '' && references.length === 0)
      return void message.warning('请输入提示词或添加参考图');
    run.start(() => {
      setResultImage(textResultOf(refs.current, SAMPLE_IMAGE));
      message.info(textResultNote(refs.current));
    });
  };

  const reset = () => {
    setPrompt('');
    setNegativePrompt('');
    setStyle('realistic');
    setSize('1:1');
    setStyleStrength(50);
    setReferences([]);
    setResultImage(null);
    run.reset();
  };

  const operation = (
    <Space orientation="vertical" style={{ width: '100%' }} size={12}>
      <div>
        <div style={{ fontWeight: 600, marginBottom: 6 }}>参考图阵列</div>
        <div style={{ display: 'flex', flexWrap: 'wrap', gap: 8 }}>
          {references.map((r, i) => (
            <div key={r.id} data-testid="t2i-reference" style={{ width: 96 }}>
              <div style={{ position: 'relative' }}>
                <img src={r.url} alt={r.name} style={{ width: 96, height: 96, objectFit: 'cover' }} />
                <Tag style={{ position: 'absolute', top: 2, left: 2 }}>{i + 1}</Tag>
                <Button
                  size="small"
                  danger
                  icon={<DeleteOutlined />}
                  aria-label="删除参考图"
                  style={{ position: 'absolute', top: 2, right: 2 }}
                  onClick={() => setReferences((list) => list.filter((x) => x.id !== r.id))}
                />
              </div>
              <Select
                size="small"
                style={{ width: 96 }}
                value={r.type}
                options={REFERENCE_TYPES.map((t) => ({ value: t.key, label: t.label }))}
                onChange={(type) =>
                  setReferences((list) => list.map((x) => (x.id === r.id ? { ...x, type } : x)))
                }
              />
            </div>
          ))}
          {references.length < MAX_TEXT_REFERENCES && (
            <AddTile testId="t2i-add" text="添加参考图" onClick={() => fileInput.current?.click()} />
          )}
        </div>
        <HiddenFileInput
          inputRef={fileInput}
          testId="t2i-file"
          accept="image/jpeg,image/png,image/webp"
          onFile={(file) => void takeFile(file)}
        />
        {references.length === 0 && (
          <div style={{ color: '#999', fontSize: 12, marginTop: 4 }}>
            提示：可从下方图库右键选择&quot;发送到参考图&quot;快速添加
          </div>
        )}
      </div>
      {(
        [
          ['正面提示词', prompt, setPrompt, 4, '描述你想要生成的图片内容...', 't2i-prompt'],
          [
            '负面提示词',
            negativePrompt,
            setNegativePrompt,
            2,
            '描述你不想要的内容，如：低质量、变形、水印...',
          ],
        ] as const
      ).map(([title, value, setValue, rows, placeholder, testId]) => (
        <div key={title}>
          <Space style={{ justifyContent: 'space-between', width: '100%' }}>
            <b>{title}</b>
            <Button type="link" size="small" onClick={() => setValue('')}>
              清空
            </Button>
          </Space>
          <Input.TextArea
            data-testid={testId}
            rows={rows}
            value={value}
            placeholder={placeholder}
            onChange={(e) => setValue(e.target.value)}
          />
        </div>
      ))}
      <RunSettings
        grid={{ title: '风格', choices: TEXT_STYLES, value: style, onChange: setStyle }}
        select={{ title: '尺寸', choices: TEXT_SIZES, value: size, onChange: setSize }}
        slider={{ label: '风格强度', value: styleStrength, onChange: setStyleStrength }}
        generating={run.generating}
        generateTestId="t2i-generate"
        generateText="生成图片"
        onGenerate={generate}
      />
    </Space>
  );

  const preview = resultImage ? (
    <div style={{ textAlign: 'center' }} data-testid="t2i-result">
      <Image src={resultImage} style={{ maxWidth: '100%', maxHeight: '55vh' }} />
      <div style={{ margin: '8px 0' }}>
        <ExampleNote /> {labelOf(TEXT_SIZES, size)} | {labelOf(TEXT_STYLES, style)}
      </div>
      <Space>
        {root && <SaveResult root={root} url={resultImage} kind="text-to-image" stamp={stamp} />}
        <Button
          onClick={async () => {
            try {
              await downloadPicture(resultImage, 'text-to-image_' + stamp);
              message.success('开始下载图片');
            } catch (e) {
              message.error('下载失败: ' + ((e as Error)?.message ?? e));
            }
          }}
        >
          下载
        </Button>
      </Space>
    </div>
  ) : (
    <EmptyPreview text="输入提示词并设置参数后生成图片" />
  );

  const status = (
    <RunTags done={!!resultImage} busy={run.generating} doneText="生成完成" busyText="生成中...">
      {references.length > 0 && <Tag>{'参考图 ' + references.length + ' 张'}</Tag>}
    </RunTags>
  );

  return (
    <PlaceholderFrame
      title="文生图"
      refreshTip="刷新页面（F5）"
      description="纯文字生成图片，自由创作无限可能"
      tips={TIPS}
      guide={TEXT_GUIDE}
      helpOpen={run.helpOpen}
      onHelpOpen={run.setHelpOpen}
      onReset={reset}
      status={status}
      operation={operation}
      preview={preview}
      gallery={<ToolGallery folder={TEXT_FOLDER} height="35vh" onSendToReference={fromGallery} />}
    />
  );
}
