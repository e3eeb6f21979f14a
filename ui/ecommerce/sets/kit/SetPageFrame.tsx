// The frame of a set page around its controls and results: the title row with reset and help, the shop
// gallery below the page that hands pictures to its image lists, and the inpaint dialog of a result.
import { Suspense, lazy, type ReactNode } from 'react';
import { Button, Space, Tooltip } from 'antd';
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { showToast } from '@core/tasks/taskToast';
import { InpaintModal } from '@kit/tools/inpaintEditor';
import type { SetEngine, SetPositionTask } from '../setEngine';

const GalleryPanel = lazy(async () => ({
  default: (await import('@media/gallery/GlobalGalleryPanel')).GlobalGalleryPanel,
}));

/** The title row: the page's own title elements, the reset button (labelled `resetLabel`) and help. */
export function SetPageHeader({
  title,
  resetLabel = '刷新重置',
  helpLabel = '查看帮助',
  onReset,
  onHelp,
}: {
  title: ReactNode;
  resetLabel?: string;
  helpLabel?: string;
  onReset: () => void;
  onHelp: () => void;
}) {
  return (
    <Space>
      {title}
      <IconButton label={resetLabel} icon={<ReloadOutlined />} onClick={onReset} />
      <IconButton label={helpLabel} icon={<QuestionCircleOutlined />} onClick={onHelp} />
    </Space>
  );
}

function IconButton({ label, icon, onClick }: { label: string; icon: ReactNode; onClick: () => void }) {
  return (
    <Tooltip title={label}>
      <Button size="small" type="text" aria-label={label} icon={icon} onClick={onClick} />
    </Tooltip>
  );
}

/** An image list the gallery adds to: nothing once it holds `max`, else the picture and `message`. */
export interface GalleryTarget {
  count: number;
  max: number;
  add: (url: string) => void;
  message: string;
}

/** The gallery target of an image list kept in page state. */
export const galleryTarget = (
  images: readonly string[],
  setImages: (change: (list: string[]) => string[]) => void,
  max: number,
  message: string,
): GalleryTarget => ({ count: images.length, max, add: (url) => setImages((l) => [...l, url]), message });

const sendTo = (target: GalleryTarget) => (url: string) => {
  if (target.count >= target.max) return;
  target.add(url);
  showToast('success', target.message);
};

/** The shop gallery on the page's folder (nothing without a shop folder). */
export function SetGallery({
  rootPath,
  galleryDir,
  testId,
  lockedTab,
  products,
  references,
  onSendBatch,
}: {
  rootPath: string;
  galleryDir: string;
  testId?: string;
  /** Keeps the gallery on its gallery tab. */
  lockedTab?: boolean;
  /** What "send to reference" adds to. */
  products: GalleryTarget;
  /** What "send to brand reference" adds to. */
  references: GalleryTarget;
  onSendBatch?: (urls: string[]) => void;
}) {
  if (!rootPath) return null;
  return (
    <div style={{ height: '53vh', marginTop: 12 }} data-testid={testId}>
      <Suspense fallback={null}>
        <GalleryPanel
          rootPath={rootPath}
          activeTab="gallery"
          lockedTab={lockedTab ? 'gallery' : undefined}
          currentFunctionDir={galleryDir}
          height="53vh"
          onSendToReference={sendTo(products)}
          onSendToBrandRef={sendTo(references)}
          onSendToBrandRefBatch={onSendBatch}
        />
      </Suspense>
    </div>
  );
}

/** The result picture being inpainted: its task, display address and saved file. */
export interface InpaintTarget {
  task: SetPositionTask;
  url: string;
  path: string;
}

/**
 * The inpaint dialog of a result: a saved edit drops the position's display address and is registered
 * with the set engine as a new version; the dialog then closes unless `stayOpenAfterSave`.
 */
export function SetInpaintDialog({
  target,
  engine,
  rootPath,
  changeUrls,
  onClose,
  stayOpenAfterSave,
}: {
  target: InpaintTarget | null;
  engine: Pick<SetEngine, 'registerInpaint'>;
  rootPath: string;
  changeUrls: (patch: Record<string, string>, drop: string[]) => void;
  onClose: () => void;
  stayOpenAfterSave?: boolean;
}) {
  if (!target) return null;
  return (
    <InpaintModal
      open
      imageUrl={target.url}
      originalFilePath={target.path}
      onCancel={onClose}
      onSaved={async (r) => {
        changeUrls({}, [`${target.task.positionId}-${target.task.currentVersion}`]);
        await engine.registerInpaint(
          target.task.positionId,
          {
            savedPath: r.savedPath,
            fileName: r.fileName,
            saveFolder: r.saveSubDir,
            sourcePath: r.originalFilePath,
            auto: r.mode === 'auto',
          },
          rootPath || undefined,
        );
        if (!stayOpenAfterSave) onClose();
      }}
    />
  );
}
