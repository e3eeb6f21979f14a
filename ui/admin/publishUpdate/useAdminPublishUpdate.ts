// The release page's state and its service calls: the published version and the installer list, the
// chosen installer, publishing with its reply, clearing the published version and deleting an installer.
import { useCallback, useEffect, useState } from 'react';
import { App as AntApp, Form } from 'antd';
import { clearPublishedUpdate, deleteUpdateFile, getUpdateFiles, getUpdateInfo, publishUpdate } from './api';
import { publishForm, resultBox, type PublishResult } from './releaseModel';
import { readForm } from '../shared/useEditorForm';
import { errorFailure } from '../shared/failure';

type Rec = Record<string, any>;

/** `emptyPicker` empties the view's installer input when the published version is cleared. */
export function useAdminPublishUpdate(emptyPicker: () => void) {
  const { message } = AntApp.useApp();
  const [form] = Form.useForm();
  const [current, setCurrent] = useState('0.1.0');
  const [files, setFiles] = useState<Rec[]>([]);
  const [file, setFile] = useState<File | null>(null);
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<PublishResult | null>(null);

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
      emptyPicker();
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

  return {
    form,
    current,
    files,
    file,
    setFile,
    busy,
    result,
    box: result ? resultBox(result) : null,
    publish,
    clearVersion,
    removeFile,
  };
}
