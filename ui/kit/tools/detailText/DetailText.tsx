// The detail-text page "详情页文字": a product picture (always sent), the seller's text and whether it is a
// supplement or the final text; the service writes the body text, which can be copied or saved as a
// UTF-8 text file into the page's gallery folder.
import { useState } from 'react';
import { App as AntApp, Button, Input, Space, Switch, Tag, Typography, Upload } from 'antd';
import { DeleteOutlined, InboxOutlined } from '@ant-design/icons';
import { fileToPngDataUrl } from '@core/image/imageExif';
import { trackIntake } from '@kit/intake';
import { sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { RELOAD_FLAG_KEY, usePageMemory } from '@core/shop/usePageMemory';
import { EcommerceLayout } from '@kit/layout';
import { ToolGallery } from '../ToolGallery';
import { fileNameOf, saveToolFile } from '../toolFiles';
import {
  DETAIL_TEXT_FOLDER,
  DETAIL_TEXT_WORKS_CATEGORY,
  detailTextFileName,
  generateDetailText,
} from './detailTextRequest';

export const DETAIL_IMAGE_KEY = 'detailText:productImage';

const errorDetail = (e: unknown): { status?: number; detail?: string } => {
  const r = (e as { response?: { status?: number; data?: { detail?: unknown } } })?.response;
  return { status: r?.status, detail: typeof r?.data?.detail === 'string' ? r.data.detail : undefined };
};

/** The stored picture, unless this visit follows a reload (then the key is dropped for the visit). */
function initialImage(): { image: string | null; afterReload: boolean } {
  if (sessionStore.get(RELOAD_FLAG_KEY) === '1') {
    sessionStore.remove(RELOAD_FLAG_KEY);
    sessionStore.remove(DETAIL_IMAGE_KEY);
    return { image: null, afterReload: true };
  }
  const v = sessionStore.getJson(DETAIL_IMAGE_KEY);
  return { image: typeof v === 'string' && !v.startsWith('blob:') ? v : null, afterReload: false };
}

export default function DetailText() {
  const { message } = AntApp.useApp();
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const outputLanguage = useStore((s) => s.outputLanguage);
  const [start] = useState(initialImage);
  const [image, setImageState] = useState<string | null>(start.image);
  const [file, setFile] = useState<File | null>(null);
  const [textContent, setTextContent] = useState('');
  const [supplementaryMode, setSupplementaryMode] = useState(true);
  const [generatedText, setGeneratedText] = useState('');
  const [generating, setGenerating] = useState(false);
  const [saving, setSaving] = useState(false);

  usePageMemory('detail-text', {
    textContent: [textContent, setTextContent],
    supplementaryMode: [supplementaryMode, setSupplementaryMode],
    generatedText: [generatedText, setGeneratedText],
  });

  const setImage = (url: string | null) => {
    setImageState(url);
    if (start.afterReload) sessionStore.remove(DETAIL_IMAGE_KEY);
    else sessionStore.setJson(DETAIL_IMAGE_KEY, url && !url.startsWith('blob:') ? url : null);
  };

  const take = async (f: File) => {
    if (!f.type.startsWith('image/')) {
      message.warning('只能上传图片文件');
      return;
    }
    try {
      setImage(
        await trackIntake(async () =>
          normalizeToPersistableUrl(await fileToPngDataUrl(f, 2048), f, root, 'detail-text'),
        ),
      );
      setFile(f);
      message.success('商品图片上传成功');
    } catch (e) {
      console.error('[DetailText] 上传失败:', e);
      message.error((e as Error)?.message || '上传失败，请重试');
    }
  };

  const generate = async () => {
    if (!image) {
      message.warning('请先上传商品图片');
      return;
    }
    setGenerating(true);
    setGeneratedText('');
    try {
      const reply = await generateDetailText({
        file,
        imageUrl: image,
        textContent,
        supplementaryMode,
        outputLanguage,
      });
      if (reply?.success && reply.text) {
        setGeneratedText(reply.text);
        message.success('详情页文字生成成功！');
      } else message.error(reply?.error || '生成失败');
    } catch (e) {
      const { status, detail } = errorDetail(e);
      // A missing endpoint is reported as such; no text is made up in its place.
      if (status === 404 || /not found/i.test(detail ?? ''))
        message.error('详情页文字服务不可用（' + (detail || 'HTTP 404') + '）');
      else message.error(detail || '生成失败，请重试');
    } finally {
      setGenerating(false);
    }
  };

  const saveText = async () => {
    setSaving(true);
    try {
      const path = await saveToolFile(
        root,
        'works/' + DETAIL_TEXT_WORKS_CATEGORY,
        detailTextFileName(),
        new TextEncoder().encode(generatedText),
      );
      message.success('已保存到作品库/' + DETAIL_TEXT_WORKS_CATEGORY + '：' + fileNameOf(path));
    } catch (e) {
      message.error('保存失败: ' + ((e as Error)?.message ?? e));
    } finally {
      setSaving(false);
    }
  };

  const operation = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <div>
        商品图片 <span style={{ color: 'red' }}>*</span>{' '}
        <span style={{ color: '#999' }}>（必填，用于分析商品特征）</span>
      </div>
      <div style={{ border: '1px dashed #d9d9d9', borderRadius: 6, padding: 8 }}>
        {image ? (
          <div style={{ position: 'relative', display: 'inline-block' }}>
            <img data-testid="detail-image" src={image} alt="" style={{ maxWidth: 320, maxHeight: 240 }} />
            <Button
              size="small"
              danger
              icon={<DeleteOutlined />}
              style={{ position: 'absolute', top: 0, right: 0 }}
              onClick={() => {
                setImageState(null);
                setFile(null);
                sessionStore.remove(DETAIL_IMAGE_KEY);
              }}
            />
          </div>
        ) : (
          <Upload.Dragger
            data-testid="detail-upload"
            accept="image/*"
            showUploadList={false}
            beforeUpload={(f) => {
              void take(f);
              return false;
            }}
          >
            <InboxOutlined style={{ fontSize: 32 }} />
            <div>点击或拖拽上传商品图片</div>
          </Upload.Dragger>
        )}
      </div>
      {!image && <div style={{ color: '#999' }}>也可从下方「图库」右键 → 发送到参考图 添加</div>}
      <div>
        文字内容 <span style={{ color: '#999' }}>（选填）</span>
      </div>
      <Input.TextArea
        rows={4}
        value={textContent}
        onChange={(e) => setTextContent(e.target.value)}
        placeholder="输入商品描述、品牌故事、使用说明等信息，AI将根据此内容生成详情页文字"
      />
      <Space>
        <Switch checked={supplementaryMode} onChange={setSupplementaryMode} /> 补充说明模式
      </Space>
      <div style={{ color: '#999' }}>
        {supplementaryMode
          ? '开启：您输入的文字将作为AI生成的补充参考'
          : '关闭：您输入的文字将直接作为最终详情页文字'}
      </div>
      <div>输出语言：{outputLanguage === 'zh' ? '中文' : 'English'}</div>
      <Button
        type="primary"
        block
        data-testid="detail-run"
        disabled={!image}
        loading={generating}
        onClick={() => void generate()}
      >
        生成详情页文字
      </Button>
    </Space>
  );

  const preview = generatedText ? (
    <div>
      <Typography.Paragraph
        data-testid="detail-result"
        ellipsis={{ rows: 10, expandable: true, symbol: '展开' }}
        style={{ background: '#fafafa', padding: 12, whiteSpace: 'pre-wrap' }}
      >
        {generatedText}
      </Typography.Paragraph>
      <Space>
        <Button
          onClick={() =>
            void navigator.clipboard?.writeText(generatedText).then(() => message.success('已复制到剪贴板'))
          }
        >
          复制文字
        </Button>
        <Button data-testid="save-to-works" loading={saving} onClick={() => void saveText()}>
          保存到作品库
        </Button>
      </Space>
    </div>
  ) : (
    <div style={{ color: '#999', textAlign: 'center', padding: 40 }}>
      上传商品图片并设置参数后，点击「生成详情页文字」按钮
    </div>
  );

  return (
    <EcommerceLayout
      title="详情页文字"
      description="根据商品图片和文字内容，AI生成详情页描述文字"
      featureTag="详情页文字"
      operationPanel={operation}
      previewPanel={preview}
      statusBar={
        <Space>
          {generatedText && <Tag color="green">✓ 文字生成完成</Tag>}
          {generating && <Tag color="processing">生成中...</Tag>}
          {image && <Tag>已上传商品图 1张</Tag>}
        </Space>
      }
      tutorialPanel={
        <div>
          <b>使用教程</b>
          <div>1. 上传商品主图（必填，支持点击/拖拽/图库三种方式）</div>
          <div>2. 输入文字内容作为参考（选填）</div>
          <div>3. 选择补充说明模式</div>
          <div>4. 点击生成按钮获取详情页文字</div>
        </div>
      }
      galleryPanel={
        <ToolGallery
          folder={DETAIL_TEXT_FOLDER}
          onSendToReference={(url) => {
            setImage(url);
            setFile(null);
            message.success('已从图库添加商品图片');
          }}
        />
      }
    />
  );
}
