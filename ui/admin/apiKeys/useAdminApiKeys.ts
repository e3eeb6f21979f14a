// The provider-key page's state and its service calls: keys (masked, one revealed by its own read while
// shown), groups and models, the add row, the key and model drafts and their saves.
import { useCallback, useEffect, useState } from 'react';
import { App as AntApp } from 'antd';
import { adminApi } from '@core/service/api/admin';
import {
  addKeyBody,
  addKeyError,
  editKeyBody,
  groupControls,
  modelDraftBody,
  type KeyGroup,
} from './apiKeysModel';

type Rec = Record<string, any>;
export type KeyEdit = { id: unknown; name: string; keyValue: string; groupId: string };

const emptyRow = { name: '', keyValue: '', groupId: '' };

export function useAdminApiKeys() {
  const { message } = AntApp.useApp();
  const [keys, setKeys] = useState<Rec[]>([]);
  const [groups, setGroups] = useState<KeyGroup[]>([]);
  const [models, setModels] = useState<Rec[]>([]);
  const [adding, setAdding] = useState(false);
  const [row, setRow] = useState(emptyRow);
  const [edit, setEdit] = useState<KeyEdit | null>(null);
  const [revealed, setRevealed] = useState<Record<string, string>>({});
  const [modelEdit, setModelEdit] = useState<{ id: unknown; draft: Rec } | null>(null);

  const loadKeys = useCallback(async () => {
    try {
      const reply = await adminApi.getApiKeys();
      setKeys(Array.isArray(reply?.keys) ? reply.keys : []);
    } catch {
      setKeys([]);
    }
  }, []);
  const loadGroups = useCallback(async () => {
    try {
      const reply = await adminApi.getKeyGroups();
      if (Array.isArray(reply?.groups)) setGroups(reply.groups);
    } catch {
      // The group line stays as it was.
    }
  }, []);
  const loadModels = useCallback(async () => {
    try {
      const reply = await adminApi.getModels();
      if (Array.isArray(reply?.items)) setModels(reply.items as Rec[]);
    } catch {
      // The model table stays as it was.
    }
  }, []);

  useEffect(() => {
    void Promise.resolve().then(() => Promise.all([loadKeys(), loadGroups(), loadModels()]));
  }, [loadKeys, loadGroups, loadModels]);

  const afterKeyChange = () => Promise.all([loadKeys(), loadGroups()]);

  const reveal = async (k: Rec) => {
    const id = String(k.id);
    if (revealed[id] !== undefined) {
      setRevealed(({ [id]: _gone, ...rest }) => rest);
      return;
    }
    try {
      const reply = await adminApi.getApiKey(k.id);
      const value = reply?.key?.keyValue;
      if (typeof value === 'string') setRevealed((r) => ({ ...r, [id]: value }));
      else message.error('获取 Key 失败');
    } catch {
      message.error('获取 Key 失败');
    }
  };

  const add = async () => {
    const err = addKeyError(row, keys);
    if (err) {
      message.error(err);
      return;
    }
    try {
      await adminApi.createApiKey(addKeyBody(row));
      message.success('添加成功');
      setRow(emptyRow);
      setAdding(false);
      void afterKeyChange();
    } catch {
      message.error('添加失败');
    }
  };

  const saveKey = async () => {
    if (!edit) return;
    const built = editKeyBody(edit, keys);
    if ('error' in built) {
      message.error(built.error);
      return;
    }
    try {
      await adminApi.updateApiKey(edit.id as number, built.body);
      message.success('已更新');
      setEdit(null);
      void afterKeyChange();
    } catch {
      message.error('保存失败');
    }
  };

  const removeKey = async (k: Rec) => {
    try {
      await adminApi.deleteApiKey(k.id);
      message.success('已删除');
      if (edit && String(edit.id) === String(k.id)) setEdit(null);
      setRevealed(({ [String(k.id)]: _gone, ...rest }) => rest);
      void afterKeyChange();
    } catch {
      message.error('删除失败');
    }
  };

  /** Flips a row's on/off switch at the service, then reads its table again. */
  const toggle = async (update: () => Promise<unknown>, reload: () => Promise<void>) => {
    try {
      await update();
      void reload();
    } catch {
      message.error('更新失败');
    }
  };
  const toggleKey = (k: Rec) =>
    toggle(() => adminApi.updateApiKey(k.id, { isActive: !k.isActive }), loadKeys);
  const toggleModel = (m: Rec) =>
    toggle(() => adminApi.updateModel(m.id, { is_active: !m.is_active }), loadModels);

  const saveModel = async () => {
    if (!modelEdit) return;
    try {
      await adminApi.updateModel(modelEdit.id as number, modelDraftBody(modelEdit.draft));
      message.success('模型已更新');
      setModelEdit(null);
      void loadModels();
    } catch {
      message.error('保存失败');
    }
  };

  const groupOptions = groups.map((g) => ({ value: g.name, label: `${g.name} (${g.key_count ?? 0}个Key)` }));
  const editingKey = (k: Rec) => !!edit && String(edit.id) === String(k.id);
  const editingModel = (m: Rec) => !!modelEdit && String(modelEdit.id) === String(m.id);
  const setDraft = (patch: Rec) => setModelEdit((e) => (e ? { ...e, draft: { ...e.draft, ...patch } } : e));
  const providers = [...new Set(models.map((m) => m.provider).filter(Boolean))] as string[];
  const addGroup = groupControls(row.groupId, groups);

  const toggleAdding = () => {
    setRow(emptyRow);
    setAdding(!adding);
  };

  return {
    keys,
    groups,
    models,
    adding,
    row,
    setRow,
    edit,
    setEdit,
    revealed,
    modelEdit,
    setModelEdit,
    reveal,
    add,
    saveKey,
    removeKey,
    toggleKey,
    toggleModel,
    saveModel,
    groupOptions,
    editingKey,
    editingModel,
    setDraft,
    providers,
    addGroup,
    toggleAdding,
  };
}
