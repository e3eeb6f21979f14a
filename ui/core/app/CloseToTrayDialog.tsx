// The close request of the desktop window: the host cancels the close while a page listener exists, the
// page sweeps the current shop's expired staged images and asks whether to hide to the tray or quit. Hiding
// is offered only while a tray host shows the icon: without one a hidden window could not be brought back.
import { useEffect, useState } from 'react';
import { Button, Modal, Space } from 'antd';
import {
  CLOSE_REQUESTED_EVENT,
  destroyWindow,
  hideWindow,
  isDesktopShell,
  listen,
  quitApp,
  trayAvailable,
} from '@core/host';
import { useStore } from '@core/session/store';

/** Starts the staging sweep of the current shop without waiting for it. */
export function sweepOnClose(): void {
  try {
    const root = useStore.getState().currentProject?.rootPath ?? '';
    if (!root) return;
    void import('@core/shop/stagingImageStore')
      .then(({ sweepStaging, STAGING_PAGE_KEYS, STAGING_RETENTION_DAYS }) =>
        sweepStaging(root, STAGING_RETENTION_DAYS, { pageKeys: STAGING_PAGE_KEYS }),
      )
      .then(
        (removed) => {
          if (removed > 0) console.log('[staging] 关闭时清理 ' + removed + ' 个过期文件');
        },
        (e) => console.warn('[staging] sweep failed:', e),
      );
  } catch {
    // A sweep that cannot start must not keep the dialog from opening.
  }
}

/**
 * Listens to the window's close requests inside the desktop host; each one sweeps and calls `onRequest`.
 * Outside the host nothing is registered.
 */
export function useCloseRequest(onRequest: () => void): void {
  useEffect(() => {
    if (!isDesktopShell()) return;
    let stop: (() => Promise<void>) | null = null;
    let alive = true;
    listen(CLOSE_REQUESTED_EVENT, () => {
      sweepOnClose();
      onRequest();
    }).then(
      (unlisten) => {
        if (alive) stop = unlisten;
        else void unlisten().catch(() => undefined);
      },
      (e) => console.warn('[tray] 注册关闭到托盘失败:', e),
    );
    return () => {
      alive = false;
      void stop?.().catch(() => undefined);
    };
    // The request handler is a state setter of App.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}

export async function hideToTray(): Promise<void> {
  try {
    await hideWindow();
  } catch (e) {
    console.warn('[tray] 隐藏到托盘失败:', e);
  }
}

export async function quitProgram(): Promise<void> {
  try {
    await quitApp();
  } catch (e) {
    console.warn('[quit] quit_app 调用失败,尝试直接销毁窗口:', e);
    // The host's access table refuses destroying the window: a logged best effort.
    await destroyWindow().catch(() => undefined);
  }
}

/** Whether hiding to the tray can be offered; a host that cannot tell counts as having no tray. */
export async function canHideToTray(): Promise<boolean> {
  try {
    return (await trayAvailable()) === true;
  } catch {
    return false;
  }
}

export function CloseToTrayDialog({
  open,
  onClose,
  tray,
}: {
  open: boolean;
  onClose(): void;
  /** A tray host shows the icon: the dialog offers hiding to it. */
  tray: boolean;
}) {
  return (
    <Modal
      open={open}
      title="关闭霁翎楼图创"
      width={420}
      maskClosable={false}
      onCancel={onClose}
      footer={null}
    >
      <div data-testid="close-dialog">
        <div>请选择关闭方式：</div>
        {tray && (
          <div style={{ color: '#888', marginTop: 8 }}>
            · <b>隐藏到系统托盘</b>：程序继续在后台运行（正在进行的任务不会中断），
            之后点任务栏托盘的图标即可恢复窗口。
          </div>
        )}
        <div style={{ color: '#888' }}>
          · <b>退出程序</b>：完全关闭霁翎楼图创。
        </div>
        <Space style={{ display: 'flex', justifyContent: 'flex-end', marginTop: 16 }}>
          <Button onClick={onClose}>取消</Button>
          {tray && (
            <Button
              type="primary"
              onClick={() => {
                onClose();
                void hideToTray();
              }}
            >
              隐藏到系统托盘
            </Button>
          )}
          <Button
            danger
            onClick={() => {
              onClose();
              void quitProgram();
            }}
          >
            退出程序
          </Button>
        </Space>
      </div>
    </Modal>
  );
}

/** The dialog with its close-request listener, as `App` mounts it beside the frame. */
export function CloseToTray() {
  const [open, setOpen] = useState(false);
  const [tray, setTray] = useState(false);
  // The tray is asked at each request (a tray host may come or go); the dialog opens with the answer.
  useCloseRequest(() => {
    void canHideToTray().then((shown) => {
      setTray(shown);
      setOpen(true);
    });
  });
  return <CloseToTrayDialog open={open} tray={tray} onClose={() => setOpen(false)} />;
}
