// The update page's state and its service calls: the version the service names for this client, and the
// check for a higher release (its offer and history, the connection state and whether it has answered).
import { useEffect, useState } from 'react';
import { App as AntApp } from 'antd';
import { checkUpdate, getUpdateInfo } from '@core/service/api/system';
import { isNewerVersion } from './versions';

/** This client's own version (the application configuration's). */
export const CLIENT_VERSION = '0.1.0';

export interface Release {
  version?: string;
  date?: string;
  body?: string;
  download_url?: string;
  history?: Array<{ version?: string; date?: string; download_url?: string }>;
}

export function useClientUpdate() {
  const { message } = AntApp.useApp();
  const [shownVersion, setShownVersion] = useState(CLIENT_VERSION);
  const [offer, setOffer] = useState<Release | null>(null);
  const [history, setHistory] = useState<Release['history']>([]);
  const [connection, setConnection] = useState<'idle' | 'ok' | 'error'>('idle');
  const [checked, setChecked] = useState(false);

  useEffect(() => {
    let alive = true;
    getUpdateInfo().then(
      (info) => alive && typeof info?.current_version === 'string' && setShownVersion(info.current_version),
      () => undefined,
    );
    checkUpdate().then(
      (reply: Release) => {
        if (!alive) return;
        setConnection('ok');
        // Only a higher release is an update: an older one on the service is no "新版本".
        if (isNewerVersion(reply?.version, CLIENT_VERSION)) setOffer(reply);
        else message.success('当前已是最新版本');
        setChecked(true);
        if (Array.isArray(reply?.history) && reply.history.length > 0) setHistory(reply.history);
      },
      () => {
        if (!alive) return;
        setConnection('error');
        setChecked(true);
        message.warning('无法连接到更新服务器，请稍后再试');
      },
    );
    return () => {
      alive = false;
    };
  }, [message]);

  return { shownVersion, offer, history, connection, checked };
}
