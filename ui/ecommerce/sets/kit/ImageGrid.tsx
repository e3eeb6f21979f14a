// An image grid of a set page's controls: four square columns, a preview on click, replace and remove
// buttons, drag to reorder, and a last "+" cell that opens a file dialog or takes a dropped file.
import { useRef, useState, type DragEvent } from 'react';
import { Button, Image, Modal, Spin } from 'antd';
import { PlusOutlined, SwapOutlined } from '@ant-design/icons';
import { showToast } from '@core/tasks/taskToast';

export interface ImageGridProps {
  title: string;
  images: string[];
  max: number;
  /** Turns a picked file into a stored address (orientation-corrected PNG, staged). */
  prepare: (file: File) => Promise<string>;
  onChange: (images: string[]) => void;
  /** More pictures than room (default: the warning "最多 N 张图片"). */
  onTooMany?: (max: number) => void;
  testId?: string;
}

const tooMany = (max: number) => showToast('warning', `最多 ${max} 张图片`);

/** Why a file is not taken as a picture, or null when it may be one. */
export function refusalOf(file: File): string | null {
  if (!file.type.startsWith('image/')) return `「${file.name}」不是图片文件，未添加`;
  if (file.size === 0) return `「${file.name}」是空文件，未添加`;
  return null;
}

export function ImageGrid({
  title,
  images,
  max,
  prepare,
  onChange,
  onTooMany = tooMany,
  testId,
}: ImageGridProps) {
  const input = useRef<HTMLInputElement>(null);
  const replaceAt = useRef<number | null>(null);
  const [preview, setPreview] = useState<string | null>(null);
  const [dragFrom, setDragFrom] = useState<number | null>(null);

  const [preparing, setPreparing] = useState(0);
  /** A file turned into its stored address; a file that is refused or cannot be read says why. */
  const take = async (file: File): Promise<string | null> => {
    setPreparing((n) => n + 1);
    try {
      return await prepare(file);
    } catch (e) {
      showToast('error', `「${file.name}」无法读取为图片：${(e as Error)?.message || '未知错误'}`);
      return null;
    } finally {
      setPreparing((n) => n - 1);
    }
  };

  const addFiles = async (files: File[]) => {
    const at = replaceAt.current;
    replaceAt.current = null;
    for (const f of files) {
      const why = refusalOf(f);
      if (why) showToast('warning', why);
    }
    const pictures = files.filter((f) => refusalOf(f) === null);
    if (at !== null) {
      const url = pictures[0] ? await take(pictures[0]) : null;
      if (url) onChange(images.map((u, i) => (i === at ? url : u)));
      return;
    }
    const room = max - images.length;
    if (pictures.length > room) onTooMany(max);
    const urls: string[] = [];
    for (const f of pictures.slice(0, Math.max(0, room))) {
      const url = await take(f);
      if (url) urls.push(url);
    }
    if (urls.length) onChange([...images, ...urls]);
  };

  const onDropCell = (e: DragEvent, index: number) => {
    e.preventDefault();
    if (dragFrom === null || dragFrom === index) return;
    const next = [...images];
    const [moved] = next.splice(dragFrom, 1);
    next.splice(index, 0, moved);
    setDragFrom(null);
    onChange(next);
  };

  return (
    <div data-testid={testId}>
      <div style={{ fontWeight: 500, margin: '8px 0 4px' }}>{title}</div>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 6 }}>
        {images.map((url, i) => (
          <div
            key={url + i}
            draggable
            onDragStart={() => setDragFrom(i)}
            onDragOver={(e) => e.preventDefault()}
            onDrop={(e) => onDropCell(e, i)}
            style={{ position: 'relative', aspectRatio: '1 / 1', border: '1px solid #eee', borderRadius: 4 }}
          >
            <img
              src={url}
              alt=""
              onClick={() => setPreview(url)}
              style={{ width: '100%', height: '100%', objectFit: 'contain', cursor: 'zoom-in' }}
            />
            <Button
              size="small"
              type="text"
              aria-label="替换"
              icon={<SwapOutlined />}
              style={{ position: 'absolute', left: 0, bottom: 0 }}
              onClick={() => {
                replaceAt.current = i;
                input.current?.click();
              }}
            />
            <Button
              size="small"
              type="text"
              aria-label="删除图片"
              style={{ position: 'absolute', right: 0, top: 0 }}
              onClick={() => onChange(images.filter((_, j) => j !== i))}
            >
              ×
            </Button>
          </div>
        ))}
        {images.length < max ? (
          <div
            role="button"
            data-testid={testId ? `${testId}-add` : undefined}
            onClick={() => {
              replaceAt.current = null;
              input.current?.click();
            }}
            onDragOver={(e) => e.preventDefault()}
            onDrop={(e) => {
              e.preventDefault();
              if (e.dataTransfer.files.length) void addFiles([...e.dataTransfer.files]);
            }}
            style={{
              aspectRatio: '1 / 1',
              border: '1px dashed #ccc',
              borderRadius: 4,
              display: 'flex',
              alignItems: 'center',
              justifyContent: 'center',
              cursor: 'pointer',
            }}
          >
            {preparing > 0 ? (
              <span data-testid={testId ? `${testId}-busy` : undefined}>
                <Spin size="small" /> 处理中
              </span>
            ) : (
              <PlusOutlined />
            )}
          </div>
        ) : null}
      </div>
      <input
        ref={input}
        type="file"
        accept="image/*"
        multiple
        hidden
        data-testid={testId ? `${testId}-input` : undefined}
        onChange={(e) => {
          const files = [...(e.target.files ?? [])];
          e.target.value = '';
          void addFiles(files);
        }}
      />
      <Modal open={preview !== null} footer={null} width={800} onCancel={() => setPreview(null)}>
        {preview ? <Image src={preview} preview={false} style={{ width: '100%' }} /> : null}
      </Modal>
    </div>
  );
}
