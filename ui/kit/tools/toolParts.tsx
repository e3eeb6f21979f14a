// Pieces the simple tool pages share: the picture drop zone with its upload button, the result view with
// "保存到作品库", the tutorial card, and writing a canvas result into the shop.
import { useState, type DragEvent, type ReactNode } from 'react';
import { App as AntApp, Button, Card, Image } from 'antd';
import { canvasToBlob } from '@kit/drawing/resolution';
import { downloadFile } from '@media/fileSystem';
import { fileNameOf, saveToolFile } from './toolFiles';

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
export function DropZone({
  children,
  empty,
  onFile,
}: {
  children?: ReactNode;
  empty: boolean;
  onFile: (file: File) => void;
}) {
  const [over, setOver] = useState(false);
  return (
    <div
      data-testid="tool-drop"
      onDragOver={(e: DragEvent) => {
        e.preventDefault();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={(e: DragEvent) => {
        e.preventDefault();
        setOver(false);
        const f = e.dataTransfer.files?.[0];
        if (f) onFile(f);
      }}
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
