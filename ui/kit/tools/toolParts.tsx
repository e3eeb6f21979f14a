// Pieces the simple tool pages share: the title row of a page with its own panels, a file drop target, the picture drop zone with its upload button, the result view with
// "保存到作品库", the tutorial card, and writing a canvas result into the shop; for the pages that work on
// one picture of their own (crop, colour), taking a file in, the upload section, the preview with its result,
// the status bar and the gallery that hands a picture over.
import { useRef, useState, type DragEvent, type ReactNode } from 'react';
import { App as AntApp, Button, Card, Image, Space, Tag } from 'antd';
import { HiddenFileInput } from '@kit/controls/HiddenFileInput';
import { RefreshHelpIcons } from '@kit/controls/RefreshHelpIcons';
import { canvasToBlob, loadImageElement } from '@kit/drawing/resolution';
import { ParameterSection } from '@kit/layout';
import { downloadFile } from '@media/fileSystem';
import { ToolGallery } from './ToolGallery';
import { fileNameOf, saveToolFile } from './toolFiles';
import type { useToolImage } from './useToolImage';

type ToolImage = ReturnType<typeof useToolImage>;

export const WORKS_TARGET = 'works/其它';

/** The PNG of a canvas saved into a gallery folder; answers its path and a data URL to show. */
export async function saveCanvas(
  root: string,
  folder: string,
  name: string,
  canvas: HTMLCanvasElement,
): Promise<{ path: string; url: string }> {
  const bytes = new Uint8Array(await (await canvasToBlob(canvas)).arrayBuffer());
  const path = await saveToolFile(root, 'gallery/' + folder, name, bytes);
  return { path, url: canvas.toDataURL('image/png') };
}

/**
 * A tool's run: its picture drawn onto a canvas and saved into the tool's folder as its result. Refused
 * without a picture; `setBusy` is on meanwhile; a failure is logged under `tag` and reported.
 */
export function useCanvasRun(
  tool: ToolImage,
  setBusy: (busy: boolean) => void,
  texts: { folder: string; tag: string; done: string; failed: string },
) {
  const { message } = AntApp.useApp();
  return async (name: string, draw: (img: HTMLImageElement) => HTMLCanvasElement) => {
    if (!tool.image) {
      message.warning('请先上传图片');
      return;
    }
    setBusy(true);
    try {
      const canvas = draw(await loadImageElement(tool.image));
      const { url } = await saveCanvas(tool.root, texts.folder, name, canvas);
      tool.setResult(url);
      message.success(texts.done);
    } catch (e) {
      console.error(texts.tag, e);
      message.error(texts.failed);
    } finally {
      setBusy(false);
    }
  };
}

/** "保存到作品库": the result's bytes into works/其它, confirmed only once written. */
export function SaveToWorksButton({ root, url, name }: { root: string; url: string; name: string }) {
  const { message } = AntApp.useApp();
  const [busy, setBusy] = useState(false);
  return (
    <Button
      data-testid="save-to-works"
      loading={busy}
      onClick={async () => {
        setBusy(true);
        try {
          const bytes = await downloadFile(url);
          const path = await saveToolFile(root, WORKS_TARGET, name, bytes);
          message.success('已保存到作品库：' + fileNameOf(path));
        } catch (e) {
          message.error('保存失败: ' + ((e as Error)?.message ?? e));
        } finally {
          setBusy(false);
        }
      }}
    >
      保存到作品库
    </Button>
  );
}

export function ResultView({ url, children }: { url: string; children?: ReactNode }) {
  return (
    <div style={{ textAlign: 'center' }}>
      <Image data-testid="tool-result" src={url} style={{ maxWidth: '100%', maxHeight: '60vh' }} />
      <div style={{ marginTop: 8 }}>{children}</div>
    </div>
  );
}

/** The white title row of a tool page that lays out its own panels: the title, refresh and help. */
export function ToolTitleBar({
  title,
  refreshTestId,
  onRefresh,
  onHelp,
}: {
  title: string;
  refreshTestId: string;
  onRefresh: () => void;
  onHelp: () => void;
}) {
  return (
    <div
      style={{
        height: 56,
        display: 'flex',
        alignItems: 'center',
        gap: 12,
        padding: '0 16px',
        background: '#fff',
        borderRadius: 8,
      }}
    >
      <h2 style={{ margin: 0, fontSize: 18 }}>{title}</h2>
      <RefreshHelpIcons
        refreshTip="刷新页面（F5）"
        refreshTestId={refreshTestId}
        onRefresh={onRefresh}
        onHelp={onHelp}
      />
    </div>
  );
}

export function TutorialCard({ steps }: { steps: Array<[string, string]> }) {
  return (
    <Card size="small" title="使用教程">
      {steps.map(([t, d], i) => (
        <div key={t}>
          <b>
            {i + 1}. {t}
          </b>{' '}
          <span style={{ color: '#999' }}>{d}</span>
        </div>
      ))}
    </Card>
  );
}

/** The preview's drop zone: a dashed border while files are dragged over it, the empty state otherwise. */
/**
 * A drop target for one file: `over` while a drag is above it; a drop hands its first file (if any) to
 * `onFile`. Spread `handlers` on the target.
 */
export function useFileDrop(onFile: (file: File | undefined) => void) {
  const [over, setOver] = useState(false);
  return {
    over,
    handlers: {
      onDragOver: (e: DragEvent) => {
        e.preventDefault();
        setOver(true);
      },
      onDragLeave: () => setOver(false),
      onDrop: (e: DragEvent) => {
        e.preventDefault();
        setOver(false);
        onFile(e.dataTransfer.files?.[0]);
      },
    },
  };
}

export function DropZone({
  children,
  empty,
  onFile,
}: {
  children?: ReactNode;
  empty: boolean;
  onFile: (file: File) => void;
}) {
  const { over, handlers } = useFileDrop((f) => f && onFile(f));
  return (
    <div
      data-testid="tool-drop"
      {...handlers}
      style={{
        flex: 1,
        minHeight: 360,
        position: 'relative',
        border: over ? '2px dashed #1677ff' : '1px solid #f0f0f0',
        borderRadius: 8,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      {empty ? (
        <span style={{ color: '#999' }}>
          {over ? '松开鼠标完成添加' : '拖入图片 或 点击上传 · 也可从图库选择'}
        </span>
      ) : (
        children
      )}
    </div>
  );
}

/**
 * Takes a file in as the tool's picture: anything but an image is refused (the warning says whether it was
 * dropped or chosen), a failure is logged under `tag` and reported.
 */
export function useTakeToolFile(tool: ToolImage, tag: string) {
  const { message } = AntApp.useApp();
  return async (file: File, fromDrop: boolean) => {
    if (!file.type.startsWith('image/')) {
      message.warning(fromDrop ? '只能拖入图片文件' : '只能上传图片文件');
      return;
    }
    try {
      await tool.takeFile(file);
      message.success('图片上传成功');
    } catch (e) {
      console.error(tag, e);
      message.error('上传失败，请重试');
    }
  };
}

/** "上传设置": the upload button (or "更换图片" once there is a picture), its hidden file input and the tip. */
export function UploadSection({
  hasImage,
  testId,
  onFile,
}: {
  hasImage: boolean;
  testId: string;
  onFile: (file: File) => void;
}) {
  const fileInput = useRef<HTMLInputElement>(null);
  return (
    <ParameterSection title="上传设置">
      <Button type="primary" onClick={() => fileInput.current?.click()}>
        {hasImage ? '更换图片' : '上传图片'}
      </Button>
      <HiddenFileInput
        inputRef={fileInput}
        testId={testId}
        onFile={(f) => {
          if (f) onFile(f);
        }}
      />
      <div style={{ color: '#999', marginTop: 6 }}>提示：也可直接拖入图片到右侧预览区，或从下方图库选择</div>
    </ParameterSection>
  );
}

/** The preview: the result with "保存到作品库" (saved as `name`) once there is one, else the picture's view. */
export function ToolPreview({
  tool,
  name,
  onFile,
  children,
}: {
  tool: ToolImage;
  name: string;
  onFile: (file: File) => void;
  children: ReactNode;
}) {
  const { root, image, result } = tool;
  return (
    <DropZone empty={!image && !result} onFile={onFile}>
      {result ? (
        <ResultView url={result}>
          <SaveToWorksButton root={root} url={result} name={name} />
        </ResultView>
      ) : image ? (
        children
      ) : null}
    </DropZone>
  );
}

/** The status bar: "原图对比" once there is a result, and the busy tag while the tool works. */
export function ToolStatus({
  hasResult,
  busy,
  busyText,
}: {
  hasResult: boolean;
  busy: boolean;
  busyText: string;
}) {
  const { message } = AntApp.useApp();
  return (
    <Space>
      {hasResult && (
        <Button size="small" onClick={() => message.info('原图对比功能开发中')}>
          原图对比
        </Button>
      )}
      {busy && <Tag color="processing">{busyText}</Tag>}
    </Space>
  );
}

/** The gallery of the page's folder; "发送到参考图" makes a picture the tool's own. */
export function ToolImageGallery({ folder, tool }: { folder: string; tool: ToolImage }) {
  const { message } = AntApp.useApp();
  return (
    <ToolGallery
      folder={folder}
      onSendToReference={(url) => void tool.takeUrl(url).then(() => message.success('已从图库添加图片'))}
    />
  );
}

/** The tutorial, status and gallery panels of a one-picture tool page, as the layout's props. */
export function toolPagePanels(p: {
  steps: Array<[string, string]>;
  hasResult: boolean;
  busy: boolean;
  busyText: string;
  folder: string;
  tool: ToolImage;
}) {
  return {
    tutorialPanel: <TutorialCard steps={p.steps} />,
    statusBar: <ToolStatus hasResult={p.hasResult} busy={p.busy} busyText={p.busyText} />,
    galleryPanel: <ToolImageGallery folder={p.folder} tool={p.tool} />,
  };
}
