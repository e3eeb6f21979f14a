import { StrictMode, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { ConfigProvider } from 'antd';
import zhCN from 'antd/locale/zh_CN';
import { hostIpc, invoke } from './core/host';

// Minimal entry page: shows the product name, the host's version and where the page runs.
function Entry() {
  const inHost = hostIpc() !== undefined;
  const [version, setVersion] = useState<string>('');
  useEffect(() => {
    if (!inHost) return;
    invoke<string>('app_version').then(setVersion, (e) => setVersion(`错误: ${String(e)}`));
  }, [inHost]);
  return (
    <div style={{ padding: 24 }}>
      <h1 id="product-name">KESTRO</h1>
      <p id="runtime">{inHost ? '桌面客户端' : '浏览器'}</p>
      <p id="app-version">{version}</p>
    </div>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ConfigProvider locale={zhCN}>
      <Entry />
    </ConfigProvider>
  </StrictMode>,
);
