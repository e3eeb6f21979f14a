// The template drawer's state and its calls: the service's functions, options and templates with the
// seller's own variants, the template opened and the one in use, and creating, saving and deleting variants.
import { useEffect, useState } from 'react';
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

const messageOf = (e: unknown, fallback: string) => (e instanceof Error && e.message) || fallback;

/** Hears the template opened as the one in use, and a saved change to it. */
export type ActiveChange = (
  functionKey: string,
  optionKey: string,
  prompt: string,
  negativePrompt: string,
) => void;

export function useTemplateDrawer(onActiveChange: ActiveChange) {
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

  /** The naming dialog's OK: a name that is not blank makes the template. */
  const confirmName = () => {
    const name = (naming ?? '').trim();
    setNaming(null);
    if (name) create(name);
  };

  return {
    functions,
    options,
    fn,
    opt,
    list,
    activeId,
    opened,
    prompt,
    setPrompt,
    negative,
    setNegative,
    naming,
    setNaming,
    open,
    chooseOption,
    chooseFunction,
    makeActive,
    askName,
    save,
    remove,
    confirmName,
  };
}
