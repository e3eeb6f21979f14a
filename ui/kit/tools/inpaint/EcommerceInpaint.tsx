// The inpainting page "局部修复": a frame around the shared editor, the picture from a file or from the
// gallery's edit action, and the gallery panel of its folder. Its refresh resets this page only.
import { useRef, useState } from 'react';
import { App as AntApp, Button } from 'antd';
import { readPictureFile } from '@kit/intake';
import { ImageConstraintError, describeNormalizationFailure } from '@core/tasks/referenceImageNormalizer';
import { GuideDialog } from '../GuideText';
import { INPAINT_GUIDE } from '../guides';
import { ToolGallery } from '../ToolGallery';
import { InpaintEditor } from '../inpaintEditor/InpaintEditor';
import { HiddenFileInput } from '@kit/controls/HiddenFileInput';
import { ToolTitleBar } from '../toolParts';

export const INPAINT_FOLDER = 'jubu-xiufu';

export default function EcommerceInpaint() {
  const { message } = AntApp.useApp();
  const [image, setImage] = useState('');
  const [name, setName] = useState<string | undefined>();
  const [helpOpen, setHelpOpen] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);

  const takeFile = async (file: File | undefined) => {
    if (!file) return;
    if (!file.type.startsWith('image/')) {
      message.warning('请选择图片文件（PNG/JPG/WebP）');
      return;
    }
    try {
      setImage(await readPictureFile(file, 0));
      setName(file.name);
    } catch (e) {
      message.error(
        e instanceof ImageConstraintError ? describeNormalizationFailure(e) : '图片读取失败，请重试',
      );
    }
  };

  // Only this page starts again: no window reload, so other pages keep their state.
  const refresh = () => {
    setImage('');
    setName(undefined);
    setHelpOpen(false);
  };

  return (
    <div data-testid="inpaint-page" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      <ToolTitleBar
        title="局部修复"
        refreshTestId="inpaint-refresh"
        onRefresh={refresh}
        onHelp={() => setHelpOpen(true)}
      />
      <div
        style={{
          height: 780,
          background: '#fff',
          borderRadius: 8,
          padding: 16,
          display: 'flex',
          flexDirection: 'column',
          gap: 8,
        }}
      >
        <div style={{ display: 'flex', gap: 8 }}>
          <Button type="primary" onClick={() => fileInput.current?.click()}>
            {image ? '更换图片' : '上传图片'}
          </Button>
          {image && (
            <Button type="text" onClick={() => (setImage(''), setName(undefined))}>
              清除图片
            </Button>
          )}
          <HiddenFileInput
            inputRef={fileInput}
            testId="inpaint-file"
            onFile={(file) => void takeFile(file)}
          />
        </div>
        <InpaintEditor
          imageUrl={image}
          originalFilePath={name}
          onSaved={(r) => console.log('[EcommerceInpaint] 编辑结果已保存:', r)}
        />
      </div>
      <ToolGallery
        folder={INPAINT_FOLDER}
        minHeight={360}
        onEditImage={(url, path) => {
          setImage(url);
          setName(path || undefined);
        }}
      />
      <GuideDialog
        open={helpOpen}
        text={INPAINT_GUIDE}
        h2AsH4
        inlineCode
        onClose={() => setHelpOpen(false)}
      />
    </div>
  );
}
