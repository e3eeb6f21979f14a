// The release page: publishes a version of this client (version, date, notes, an optional installer) to
// the service, from which the client-update page learns of it, and lists or deletes published installers.
import { useCallback, useEffect, useRef, useState } from 'react';
import { App as AntApp, Alert, Button, Card, Form, Input, Space, Table, Tag, Typography } from 'antd';
import { clearPublishedUpdate, deleteUpdateFile, getUpdateFiles, getUpdateInfo, publishUpdate } from './api';
import {
  INSTALLER_ACCEPT,
  manualCopyCommand,
  publishForm,
  resultBox,
  sizeText,
  todayUtc,
  type PublishResult,
} from './releaseModel';
import { DeleteButton } from '../shared/DeleteButton';
import { readForm } from '../shared/useEditorForm';
import { errorFailure } from '../shared/failure';
import { opsColumn } from '../shared/columns';

type Rec = Record<string, any>;

export default function AdminPublishUpdate() {
  const { message } = AntApp.useApp();
  const [form] = Form.useForm();
  const [current, setCurrent] = useState('0.1.0');
  const [files, setFiles] = useState<Rec[]>([]);
  const [file, setFile] = useState<File | null>(null);
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<PublishResult | null>(null);
  const picker = useRef<HTMLInputElement>(null);

  const loadInfo = useCallback(async () => {
    try {
      const r = await getUpdateInfo();
      if (r?.current_version) setCurrent(String(r.current_version));
    } catch {
      // The shown version stays.
    }
  }, []);
  const loadFiles = useCallback(async () => {
    try {
      const r = await getUpdateFiles();
      if (Array.isArray(r?.files)) setFiles(r.files);
    } catch {
      // The table stays.
    }
  }, []);

  useEffect(() => {
    void Promise.resolve().then(() => Promise.all([loadInfo(), loadFiles()]));
  }, [loadInfo, loadFiles]);

  const publish = async () => {
    const v = await readForm(form);
    if (!v) return;
    setBusy(true);
    try {
      const reply: PublishResult = await publishUpdate(
        publishForm({ version: v.version, date: v.date, body: v.body }, file),
      );
      setResult(reply ?? {});
      if (reply?.success) message.success(`版本 v${v.version} 发布完成`);
      else message.error(`版本 v${v.version} 发布失败`);
      void loadFiles();
    } catch (e) {
      message.error(errorFailure('发布失败', e));
    } finally {
      setBusy(false);
    }
  };

  const clearVersion = async () => {
    try {
      await clearPublishedUpdate();
      message.success('已清除发布的版本');
      setResult(null);
      form.resetFields();
      setFile(null);
      if (picker.current) picker.current.value = '';
      void loadInfo();
    } catch {
      message.error('清除失败');
    }
  };

  const removeFile = async (f: Rec) => {
    const body = new FormData();
    body.append('key', String(f.key ?? ''));
    body.append('source', String(f.source ?? ''));
    try {
      const r = await deleteUpdateFile(body);
      if (r?.success) {
        message.success(r.message || '删除成功');
        void loadFiles();
      } else message.error(r?.message || '删除失败');
    } catch (e) {
      message.error(errorFailure('删除失败', e));
    }
  };

  const box = result ? resultBox(result) : null;
  return (
    <div style={{ padding: 24 }} data-testid="admin-publish-update">
      <Space style={{ marginBottom: 12 }}>
        <h2 style={{ margin: 0 }}>发布新版本</h2>
        <Tag data-testid="current-version">v{current}</Tag>
      </Space>
      <Card title="版本信息">
        <Form form={form} layout="vertical" initialValues={{ date: todayUtc() }} data-testid="publish-form">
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
              onChange={(e) => setFile(e.target.files?.[0] ?? null)}
            />
            <Space>
              <Button onClick={() => picker.current?.click()}>选择安装包 (.exe/.msi)</Button>
              {file && <span>{file.name}</span>}
            </Space>
          </Form.Item>
          <Button type="primary" size="large" block loading={busy} onClick={publish}>
            发布更新
          </Button>
        </Form>
      </Card>
      {result && box && (
        <Alert
          style={{ marginTop: 12 }}
          type={box.type}
          data-testid="publish-result"
          title={box.title}
          description={
            <div>
              <div>{result.version}</div>
              {result.download_url && (
                <div>
                  下载链接：<Typography.Text copyable>{result.download_url}</Typography.Text>
                </div>
              )}
              <div>{box.sync}</div>
              {box.manualCopy && (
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
              <Button size="small" danger style={{ marginTop: 8 }} onClick={clearVersion}>
                清除版本
              </Button>
            </div>
          }
        />
      )}
      <Card title="已发布的安装包" style={{ marginTop: 12 }}>
        <Table
          rowKey={(f) => `${f.source}:${f.key}`}
          dataSource={files}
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
                onConfirm={() => removeFile(f)}
              />
            )),
          ]}
        />
      </Card>
    </div>
  );
}
