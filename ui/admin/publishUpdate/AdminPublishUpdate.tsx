// The release page: publishes a version of this client (version, date, notes, an optional installer) to
// the service, from which the client-update page learns of it, and lists or deletes published installers.
import { useRef } from 'react';
import { Alert, Button, Card, Form, Input, Space, Table, Tag, Typography } from 'antd';
import { INSTALLER_ACCEPT, manualCopyCommand, sizeText, todayUtc } from './releaseModel';
import { useAdminPublishUpdate } from './useAdminPublishUpdate';
import { DeleteButton } from '../shared/DeleteButton';
import { opsColumn } from '../shared/columns';

type Rec = Record<string, any>;

export default function AdminPublishUpdate() {
  const picker = useRef<HTMLInputElement>(null);
  const m = useAdminPublishUpdate(() => {
    if (picker.current) picker.current.value = '';
  });
  return (
    <div style={{ padding: 24 }} data-testid="admin-publish-update">
      <Space style={{ marginBottom: 12 }}>
        <h2 style={{ margin: 0 }}>发布新版本</h2>
        <Tag data-testid="current-version">v{m.current}</Tag>
      </Space>
      <Card title="版本信息">
        <Form form={m.form} layout="vertical" initialValues={{ date: todayUtc() }} data-testid="publish-form">
          <Form.Item name="version" label="新版本号" rules={[{ required: true, message: '请输入版本号' }]}>
            <Input placeholder="例: 1.0.0" />
          </Form.Item>
          <Form.Item name="date" label="发布日期">
            <Input placeholder={todayUtc()} />
          </Form.Item>
          <Form.Item name="body" label="更新说明">
            <Input.TextArea rows={6} placeholder={'- 新增：…\n- 修复：…\n- 优化：…'} />
          </Form.Item>
          <Form.Item label="安装包文件">
            <input
              ref={picker}
              type="file"
              accept={INSTALLER_ACCEPT}
              style={{ display: 'none' }}
              data-testid="installer-input"
              onChange={(e) => m.setFile(e.target.files?.[0] ?? null)}
            />
            <Space>
              <Button onClick={() => picker.current?.click()}>选择安装包 (.exe/.msi)</Button>
              {m.file && <span>{m.file.name}</span>}
            </Space>
          </Form.Item>
          <Button type="primary" size="large" block loading={m.busy} onClick={m.publish}>
            发布更新
          </Button>
        </Form>
      </Card>
      {m.result && m.box && (
        <Alert
          style={{ marginTop: 12 }}
          type={m.box.type}
          data-testid="publish-result"
          title={m.box.title}
          description={
            <div>
              <div>{m.result.version}</div>
              {m.result.download_url && (
                <div>
                  下载链接：<Typography.Text copyable>{m.result.download_url}</Typography.Text>
                </div>
              )}
              <div>{m.box.sync}</div>
              {m.box.manualCopy && (
                <Alert
                  type="info"
                  title="手动同步到云端"
                  description={
                    <>
                      <div>如果云端推送失败，请将安装包手动上传到服务器：</div>
                      <Typography.Text code copyable>
                        {manualCopyCommand()}
                      </Typography.Text>
                    </>
                  }
                />
              )}
              <Button size="small" danger style={{ marginTop: 8 }} onClick={m.clearVersion}>
                清除版本
              </Button>
            </div>
          }
        />
      )}
      <Card title="已发布的安装包" style={{ marginTop: 12 }}>
        <Table
          rowKey={(f) => `${f.source}:${f.key}`}
          dataSource={m.files}
          pagination={false}
          locale={{ emptyText: '暂无已发布的安装包' }}
          columns={[
            {
              title: '文件名',
              key: 'name',
              render: (_, f) => (
                <Space>
                  {f.name}
                  {f.source === 'cos' ? <Tag color="blue">COS</Tag> : <Tag>本地</Tag>}
                </Space>
              ),
            },
            { title: '大小', key: 'size', render: (_, f) => sizeText(f.size) },
            opsColumn((f: Rec) => (
              <DeleteButton
                title="确认删除"
                description={`删除 ${f.name}？`}
                dangerOk
                onConfirm={() => m.removeFile(f)}
              />
            )),
          ]}
        />
      </Card>
    </div>
  );
}
