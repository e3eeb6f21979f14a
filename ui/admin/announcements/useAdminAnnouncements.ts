// The announcement page's state and its service calls: the list and its sort, switching one on or off,
// deletes (several one after another, with how many are done) and the editor's save. Every change tells
// the notification centre to reload.
import { useMemo, useState } from 'react';
import { App as AntApp } from 'antd';
import { adminApi } from '@core/service/api/admin';
import { readForm, useEditorForm } from '../shared/useEditorForm';
import { usePageLoad } from '../shared/usePageLoad';
import { useRecordEditor, type Rec } from '../shared/useRecordEditor';
import {
  DEFAULT_SORT,
  announceChange,
  deleteInTurn,
  nextSort,
  sortNotices,
  type SortKey,
} from './announcementAdmin';

type Progress = { done: number; total: number } | null;

export function useAdminAnnouncements() {
  const { message, modal } = AntApp.useApp();
  const [items, setItems] = useState<Rec[]>([]);
  const [sort, setSort] = useState(DEFAULT_SORT);
  const [selected, setSelected] = useState<React.Key[]>([]);
  const [progress, setProgress] = useState<Progress>(null);

  const { load } = usePageLoad(async () => {
    const reply = await adminApi.getAnnouncements({ active_only: false });
    if (reply?.success) setItems(Array.isArray(reply.items) ? reply.items : []);
  }, '加载公告列表失败');
  const { setEditing, editor } = useRecordEditor(() => void load());

  const sorted = useMemo(() => sortNotices(items, sort), [items, sort]);

  const toggleActive = async (a: Rec) => {
    try {
      const reply = await adminApi.updateAnnouncement(a.id, { active: !a.active });
      if (reply?.success) {
        message.success(a.active ? '已停用' : '已启用');
        announceChange();
        void load();
      }
    } catch {
      message.error('操作失败');
    }
  };

  const removeOne = async (a: Rec) => {
    try {
      const reply = await adminApi.deleteAnnouncement(a.id);
      if (reply?.success) {
        message.success('公告已删除');
        announceChange();
        void load();
      }
    } catch {
      message.error('删除失败');
    }
  };

  const removeMany = async (ids: React.Key[], doneText: (n: number, total: number) => string) => {
    const removed = await deleteInTurn(
      ids,
      (id) => adminApi.deleteAnnouncement(id as number),
      (done, total) => setProgress({ done, total }),
    );
    setProgress(null);
    message.info(doneText(removed, ids.length));
    setSelected([]);
    void load();
  };

  const askRemoveSelected = () =>
    modal.confirm({
      title: `确定删除选中的 ${selected.length} 条公告？`,
      content: '此操作不可恢复',
      okButtonProps: { danger: true },
      onOk: () => removeMany(selected, (x, n) => `已删除 ${x}/${n} 条`),
    });

  const askClearAll = () =>
    modal.confirm({
      title: `确定清除全部 ${items.length} 条公告？`,
      content: '此操作不可恢复，会删除所有公告和告警',
      okButtonProps: { danger: true },
      onOk: () =>
        removeMany(
          items.map((a) => a.id),
          (x, n) => `已清除 ${x}/${n} 条`,
        ),
    });

  const sortBy = (key: SortKey) => setSort((s) => nextSort(s, key));

  return {
    items,
    sort,
    sortBy,
    selected,
    setSelected,
    progress,
    setEditing,
    editor,
    sorted,
    toggleActive,
    removeOne,
    askRemoveSelected,
    askClearAll,
  };
}

export function useAnnouncementEditor(record: Rec | null, onSaved: () => void) {
  const { message, form, busy, setBusy } = useEditorForm();
  const initial = record
    ? {
        title: record.title,
        content: record.content,
        type: record.type,
        level: record.level,
        active: !!record.active,
      }
    : { type: 'public', level: 'info', active: true };

  const save = async () => {
    const v = await readForm(form);
    if (!v) return;
    const body = { title: v.title, content: v.content, type: v.type, level: v.level, active: v.active };
    setBusy(true);
    try {
      const reply = record
        ? await adminApi.updateAnnouncement(record.id, body)
        : await adminApi.createAnnouncement(body);
      if (!reply?.success) {
        // The text stays in the open editor: a reply without success saved nothing.
        message.error('操作失败');
        return;
      }
      message.success(record ? '公告已更新' : '公告已创建');
      announceChange();
      onSaved();
    } catch {
      message.error('操作失败');
    } finally {
      setBusy(false);
    }
  };

  return { form, busy, initial, save };
}
