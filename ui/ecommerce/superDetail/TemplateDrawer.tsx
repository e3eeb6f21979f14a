// The drawer "提示词模板管理": the service's templates by function and option with the user's own variants,
// the active choice per function and option, and an editor; every template opened is reported to the page.
import { useEffect, useState } from 'react';
import { Button, Drawer, Input, Modal, Popconfirm, Select, Tag } from 'antd';
import { logoUrl } from '@core/app/assets';
import { showToast } from '@core/tasks/taskToast';
import {
  chooseRows,
  createCustomTemplate,
  deleteCustomTemplate,
  drawerList,
  readActiveId,
  storeActiveId,
  updateCustomTemplate,
} from './drawerTemplates';
import {
  colorFallback,
  type DetailPromptTemplate,
  type TemplateFunction,
  type TemplateOption,
} from './templates';
import { templateService } from './api';

export interface TemplateDrawerProps {
  open: boolean;
  onClose: () => void;
  onActiveChange: (functionKey: string, optionKey: string, prompt: string, negativePrompt: string) => void;
}

const messageOf = (e: unknown, fallback: string) => (e instanceof Error && e.message) || fallback;

function DrawerBody({ onActiveChange }: Pick<TemplateDrawerProps, 'onActiveChange'>) {
  const [functions, setFunctions] = useState<TemplateFunction[]>([]);
  const [options, setOptions] = useState<TemplateOption[]>([]);
  const [fn, setFn] = useState('');
  const [opt, setOpt] = useState('');
  const [list, setList] = useState<DetailPromptTemplate[]>([]);
  const [activeId, setActiveId] = useState<string | null>(null);
  const [opened, setOpened] = useState<DetailPromptTemplate | null>(null);
  const [prompt, setPrompt] = useState('');
  const [negative, setNegative] = useState('');
  const [naming, setNaming] = useState<string | null>(null);

  const open = (t: DetailPromptTemplate | undefined, report: boolean, optionKey = opt, functionKey = fn) => {
    setOpened(t ?? null);
    const p = t?.prompt || colorFallback(optionKey) || '';
    setPrompt(p);
    setNegative(t?.negativePrompt ?? '');
    if (t && report) onActiveChange(functionKey, optionKey, p, t.negativePrompt ?? '');
  };

  /** The rows of a function and option and the one in use (the seller's stored choice, else the service's). */
  const loadList = async (
    f: string,
    o: string,
  ): Promise<{ rows: DetailPromptTemplate[]; serviceActive?: unknown }> => {
    let service: DetailPromptTemplate[] = [];
    let serviceActive: unknown;
    try {
      const r = await templateService.templates(f, o);
      if (!r.success) return { rows: [] };
      service = r.templates;
      serviceActive = r.activeTemplateId;
    } catch {
      return { rows: [] };
    }
    const rows = drawerList(service, f, o);
    const { active } = chooseRows(rows, readActiveId(f, o), serviceActive);
    setList(rows);
    setActiveId(active ? String(active.id) : null);
    return { rows, serviceActive };
  };

  const chooseOption = (f: string, o: string) => {
    setOpt(o);
    setList([]);
    setOpened(null);
    setPrompt('');
    setNegative('');
    if (!f || !o) return;
    void (async () => {
      // The template opened and reported is the one marked "当前使用中": the service's active one counts.
      const { rows, serviceActive } = await loadList(f, o);
      const r = chooseRows(rows, readActiveId(f, o), serviceActive);
      open(r.active ?? r.opened, true, o, f);
    })();
  };
  const chooseFunction = (f: string) => {
    setFn(f);
    setOptions([]);
    chooseOption('', '');
    if (!f) return;
    templateService.options(f).then(
      (r) => {
        setOptions(r.options);
        chooseOption(f, r.success && r.options.length ? r.options[0].optionKey : '');
      },
      () => setOptions([]),
    );
  };

  useEffect(() => {
    templateService.functions().then(
      (r) => {
        setFunctions(r.items);
        if (r.success && r.items.length > 0) chooseFunction(r.items[0].functionKey);
        else console.warn('[TemplateDrawer] no functions returned:', r);
      },
      (e) => console.warn('[TemplateDrawer] failed to load functions:', e),
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const makeActive = (t: DetailPromptTemplate) => {
    if (t.id > 0) {
      try {
        storeActiveId(fn, opt, t.id);
        showToast('success', '已设为当前使用');
      } catch {
        showToast('error', '设置失败');
        return;
      }
    }
    setActiveId(String(t.id));
    open(t, true);
  };

  const create = (name: string) => {
    try {
      const made = createCustomTemplate(fn, opt, name, prompt, negative);
      void loadList(fn, opt).then(({ rows }) => {
        open(
          rows.find((r) => r.templateKey === made.id),
          false,
        );
      });
      showToast('success', '已创建自定义模板');
    } catch (e) {
      const m = messageOf(e, '创建失败');
      showToast(m.startsWith('模板名称') ? 'warning' : 'error', m);
    }
  };
  const askName = () => {
    if (!prompt.trim()) return void showToast('warning', '提示词内容不能为空');
    setNaming('我的' + opt);
  };
  const save = () => {
    if (!opened || opened.isSystem) return askName();
    try {
      updateCustomTemplate(fn, opt, opened.templateKey, prompt, negative);
      void loadList(fn, opt);
      onActiveChange(fn, opt, prompt, negative);
      showToast('success', '已保存');
    } catch (e) {
      showToast('error', messageOf(e, '保存失败'));
    }
  };
  const remove = (t: DetailPromptTemplate) => {
    try {
      deleteCustomTemplate(fn, opt, t.templateKey);
      void loadList(fn, opt).then(({ rows }) => open(rows[0], false));
      showToast('success', '已删除');
    } catch (e) {
      showToast('error', messageOf(e, '删除失败'));
    }
  };

  return (
    <div data-testid="template-drawer">
      <div style={{ display: 'flex', gap: 8 }}>
        <Select
          size="small"
          style={{ flex: 1 }}
          placeholder="选择功能"
          value={fn || undefined}
          options={functions.map((f) => ({ value: f.functionKey, label: f.functionName }))}
          onChange={chooseFunction}
        />
        <Select
          size="small"
          style={{ flex: 1 }}
          placeholder="选择选项"
          value={opt || undefined}
          options={options.map((o) => ({ value: o.optionKey, label: o.optionName }))}
          onChange={(o: string) => chooseOption(fn, o)}
        />
      </div>
      {!fn || !opt ? (
        <div style={{ color: '#888', marginTop: 12 }}>请选择功能项和选项</div>
      ) : (
        <>
          <div style={{ display: 'flex', justifyContent: 'space-between', marginTop: 12 }}>
            <strong>模板列表</strong>
            <Button size="small" onClick={askName}>
              新建
            </Button>
          </div>
          {list.length === 0 ? <div style={{ color: '#888' }}>暂无模板</div> : null}
          {list.map((t) => {
            const isActive = activeId === String(t.id);
            return (
              <div
                key={t.templateKey}
                data-testid={`template-row-${t.templateKey}`}
                onClick={() => open(t, true)}
                style={{
                  display: 'flex',
                  alignItems: 'center',
                  gap: 6,
                  padding: 4,
                  cursor: 'pointer',
                  background: opened?.templateKey === t.templateKey ? '#e6f4ff' : undefined,
                }}
              >
                <span
                  role="button"
                  data-testid={`template-mark-${t.templateKey}`}
                  title={isActive ? '当前使用中' : '点击设为使用'}
                  onClick={(e) => {
                    e.stopPropagation();
                    makeActive(t);
                  }}
                  style={{
                    width: 12,
                    height: 12,
                    borderRadius: 6,
                    border: '1px solid #1677ff',
                    background: isActive ? '#1677ff' : 'transparent',
                  }}
                />
                {t.isSystem ? (
                  <img src={logoUrl} alt="系统" style={{ width: 14, height: 14 }} />
                ) : (
                  <Tag color="green">自</Tag>
                )}
                <span style={{ flex: 1 }}>
                  {t.templateName}
                  {!t.isSystem && t.version > 1 ? `(v${t.version})` : ''}
                </span>
                {!t.isSystem ? (
                  <Popconfirm
                    title="确认删除此自定义模板？"
                    okText="删除"
                    cancelText="取消"
                    onConfirm={() => remove(t)}
                  >
                    <a onClick={(e) => e.stopPropagation()}>删除</a>
                  </Popconfirm>
                ) : null}
              </div>
            );
          })}
          <div style={{ marginTop: 12 }}>
            <strong>提示词内容</strong>
            {opened && !opened.isSystem ? (
              <span style={{ marginLeft: 8, color: '#888', fontSize: 12 }}>
                最后编辑: {opened.updatedAt ? opened.updatedAt.slice(0, 10) : '—'}
              </span>
            ) : null}
          </div>
          <Input.TextArea
            data-testid="template-prompt"
            rows={8}
            placeholder="选择模板查看提示词内容..."
            value={prompt}
            onChange={(e) => setPrompt(e.target.value)}
          />
          <div style={{ marginTop: 8 }}>负面提示词（可选）</div>
          <Input.TextArea
            rows={3}
            placeholder="负面提示词..."
            value={negative}
            onChange={(e) => setNegative(e.target.value)}
          />
          <Button type="primary" style={{ marginTop: 8 }} onClick={save}>
            保存修改
          </Button>
        </>
      )}
      <Modal
        title="请输入自定义模板名称："
        open={naming !== null}
        okText="确定"
        cancelText="取消"
        onCancel={() => setNaming(null)}
        onOk={() => {
          const name = (naming ?? '').trim();
          setNaming(null);
          if (name) create(name);
        }}
      >
        <Input data-testid="template-name" value={naming ?? ''} onChange={(e) => setNaming(e.target.value)} />
      </Modal>
    </div>
  );
}

export function TemplateDrawer({ open, onClose, onActiveChange }: TemplateDrawerProps) {
  return (
    <Drawer title="提示词模板管理" width={520} open={open} onClose={onClose} destroyOnHidden>
      {open ? <DrawerBody onActiveChange={onActiveChange} /> : null}
    </Drawer>
  );
}
