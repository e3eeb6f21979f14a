// "软件更新": whether the service offers a higher release than this client, with its download links.
// Download addresses come from the service: only http(s) ones are opened, in the system browser.
import { Alert, Button, Card, Descriptions, Empty, Tag, Typography } from 'antd';
import { CheckCircleOutlined, CloudDownloadOutlined } from '@ant-design/icons';
import { openExternal } from '@core/service/apiClient';
import { ReleaseNotes } from '@core/app/ReleaseNotes';
import { useClientUpdate } from './useClientUpdate';

export { CLIENT_VERSION } from './useClientUpdate';

/** Only an http or https address may be opened. */
export function isWebAddress(url: unknown): url is string {
  if (typeof url !== 'string') return false;
  try {
    const u = new URL(url);
    return u.protocol === 'http:' || u.protocol === 'https:';
  } catch {
    return false;
  }
}

function DownloadLink({ url, label }: { url?: string; label: string }) {
  if (!url) return <span>无下载链接</span>;
  const safe = isWebAddress(url);
  return (
    <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8 }}>
      <Typography.Text copyable style={{ fontSize: 12, maxWidth: 300 }} ellipsis>
        {url}
      </Typography.Text>
      <Button
        size="small"
        type={label === '立即下载' ? 'primary' : 'default'}
        disabled={!safe}
        onClick={() => safe && void openExternal(url)}
      >
        {label}
      </Button>
    </span>
  );
}

export default function ClientUpdate() {
  const m = useClientUpdate();
  return (
    <Card
      data-testid="client-update"
      title={
        <span>
          <CloudDownloadOutlined /> 软件更新 <Tag color="blue">v{m.shownVersion}</Tag>
        </span>
      }
    >
      <Descriptions column={2} size="small" style={{ marginBottom: 16 }}>
        <Descriptions.Item label="云端状态">
          {m.connection === 'ok' ? (
            <Tag color="green">已连接</Tag>
          ) : m.connection === 'error' ? (
            <Tag color="red">未连接</Tag>
          ) : (
            '-'
          )}
        </Descriptions.Item>
        <Descriptions.Item label="上次检查">
          {m.checked ? (
            <span>
              <CheckCircleOutlined /> 已检查
            </span>
          ) : (
            '-'
          )}
        </Descriptions.Item>
      </Descriptions>
      {m.offer && (
        <>
          <Alert
            type="success"
            showIcon
            title={'新版本 v' + m.offer.version + ' 发布'}
            description={
              <div>
                {m.offer.date && <div>发布时间：{m.offer.date}</div>}
                {m.offer.body ? <ReleaseNotes text={m.offer.body} /> : <div>暂无更新说明</div>}
              </div>
            }
            action={<DownloadLink url={m.offer.download_url} label="立即下载" />}
          />
          {m.history && m.history.length > 0 && (
            <Descriptions title="最近历史版本" column={1} bordered size="small" style={{ marginTop: 16 }}>
              {m.history.map((h, i) => (
                <Descriptions.Item key={i} label={'v' + h.version + (h.date ? ' (' + h.date + ')' : '')}>
                  <DownloadLink url={h.download_url} label="下载" />
                </Descriptions.Item>
              ))}
            </Descriptions>
          )}
        </>
      )}
      {/* "已是最新版本" only from an answer: a failed check knows nothing about newer releases. */}
      {m.checked && !m.offer && m.connection === 'ok' && (
        <Empty
          description={
            <span>
              暂无新版本
              <br />
              你使用的 <Tag color="blue">v{m.shownVersion}</Tag> 已是最新版本
            </span>
          }
        />
      )}
      {m.connection === 'error' && (
        <Alert
          type="warning"
          showIcon
          style={{ marginTop: 16 }}
          title="无法连接到更新服务器"
          description="请检查网络连接或稍后重试"
        />
      )}
    </Card>
  );
}
