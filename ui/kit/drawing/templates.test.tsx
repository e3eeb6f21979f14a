import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StandIn } from '@test/standIn';
import { pointClientAt, recordToasts, standInForFile, type Toast } from '@test/taskHarness';
import { chooseOption, click, render, settle, typeInto, type Rendered } from '@test/render';
import {
  DEFAULTS_KEY,
  TEMPLATES_KEY,
  addCustomTemplate,
  deleteCustomTemplate,
  getAllTemplates,
  getCustomTemplates,
  getDefaultTemplateContent,
  setDefaultTemplate,
  updateCustomTemplate,
  type FeatureTemplate,
} from './templateStore';
import { PromptTemplateSelector, suggestedTemplateName } from './PromptTemplateSelector';

const F = 'white_bg';
const system = (id: string, content: string): FeatureTemplate => ({
  id,
  featureKey: 'white_background',
  name: id,
  content,
  source: 'system',
  isDefault: false,
  createdAt: '',
  updatedAt: '',
});

describe('template store', () => {
  it('adds, updates and deletes custom templates in creation order, per feature', () => {
    const a = addCustomTemplate(F, '甲', '内容甲', '系统甲');
    const b = addCustomTemplate(F, '乙', '内容乙');
    addCustomTemplate('other', '丙', '内容丙');
    expect(a.id).toMatch(/^white_bg_\d+_[0-9a-z]{4}$/);
    expect(getCustomTemplates(F).map((t) => [t.name, t.source, t.isDefault])).toEqual([
      ['甲', 'custom', false],
      ['乙', 'custom', false],
    ]);
    expect(updateCustomTemplate(F, b.id, { content: '新内容' })).toBe(true);
    expect(getCustomTemplates(F)[1]).toMatchObject({ id: b.id, name: '乙', content: '新内容' });

    const before = localStorage.getItem(TEMPLATES_KEY);
    expect(updateCustomTemplate(F, 'nope', { name: 'x' })).toBe(false);
    expect(deleteCustomTemplate(F, 'nope')).toBe(false);
    expect(localStorage.getItem(TEMPLATES_KEY)).toBe(before);

    expect(deleteCustomTemplate(F, a.id)).toBe(true);
    expect(getCustomTemplates(F).map((t) => t.name)).toEqual(['乙']);
    expect(getCustomTemplates('other')).toHaveLength(1);
  });

  it('keeps one default per feature and clears it with its template', () => {
    const a = addCustomTemplate(F, '甲', '内容甲');
    const b = addCustomTemplate(F, '乙', '内容乙');
    setDefaultTemplate(F, a.id);
    setDefaultTemplate(F, b.id);
    expect(getCustomTemplates(F).map((t) => t.isDefault)).toEqual([false, true]);
    expect(getDefaultTemplateContent(F, [])).toBe('内容乙');
    deleteCustomTemplate(F, b.id);
    expect(JSON.parse(localStorage.getItem(DEFAULTS_KEY)!)).toEqual({});
    expect(getDefaultTemplateContent(F, [])).toBeNull();
  });

  it('stores a system id as default without marking a custom template', () => {
    addCustomTemplate(F, '甲', '内容甲');
    setDefaultTemplate(F, 'sys_21');
    expect(getCustomTemplates(F).every((t) => !t.isDefault)).toBe(true);
    expect(getDefaultTemplateContent(F, [system('sys_21', '系统内容')])).toBe('系统内容');
    expect(getDefaultTemplateContent(F, [system('sys_22', '别的')])).toBeNull();
  });

  it('reads unreadable storage as empty', () => {
    localStorage.setItem(TEMPLATES_KEY, '{not json');
    localStorage.setItem(DEFAULTS_KEY, '[1,2]');
    expect(getCustomTemplates(F)).toEqual([]);
    expect(getDefaultTemplateContent(F, [])).toBeNull();
  });
});

describe('system templates from the service', () => {
  let service: StandIn;
  standInForFile((s) => (service = s));
  beforeEach(async () => {
    await pointClientAt(service);
    service.switches.reset();
  });

  it('maps each alternative field name and puts custom templates first', async () => {
    addCustomTemplate(F, '我的', '我的内容');
    const all = await getAllTemplates(F, 'white_background');
    expect(all.map((t) => [t.id, t.source, t.name, t.content, t.isDefault])).toEqual([
      [expect.stringMatching(/^white_bg_/), 'custom', '我的', '我的内容', false],
      ['sys_21', 'system', '标准白底图', '纯白背景，商品居中，保留真实阴影', true],
      ['sys_22', 'system', '柔光白底', '柔和漫射光，白色无缝背景', false],
      ['sys_23', 'system', 'shadow-only', '只保留投影的白底', false],
      ['sys_24', 'system', 'white_background', '', false],
    ]);
    expect(all[1]).toMatchObject({
      featureKey: 'white_background',
      systemPrompt: '你是电商修图师',
      createdAt: '2026-02-01T00:00:00Z',
      updatedAt: '2026-02-02T00:00:00Z',
    });
  });

  it('gives no system templates when the service fails or has no such function', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    service.switches.set({ path: '/prompt-templates/functions', status: 500 });
    expect(await getAllTemplates(F, 'white_background')).toEqual([]);
    service.switches.reset();
    expect(await getAllTemplates(F, 'no_such_function')).toEqual([]);
    expect(warn.mock.calls[0][0]).toBe('[templateStore] 获取系统模板失败 (white_background):');
    warn.mockRestore();
  });
});

describe('PromptTemplateSelector', () => {
  let view: Rendered | undefined;
  let toasts: Toast[];
  beforeEach(async () => {
    toasts = await recordToasts();
  });
  afterEach(async () => {
    await view?.unmount();
    view = undefined;
    document.body.innerHTML = '';
  });

  const systemTemplates = [system('sys_1', '系统提示词')].map((t) => ({ ...t, name: '标准白底图 (副本)' }));

  /** A page: the list from the store plus the system list, the selection and the prompt. */
  function Page({ onChanged }: { onChanged?: () => void }) {
    const [list, setList] = useState<FeatureTemplate[]>(() => [...getCustomTemplates(F), ...systemTemplates]);
    const [selected, setSelected] = useState<string | null>('sys_1');
    const [prompt, setPrompt] = useState('系统提示词');
    return (
      <PromptTemplateSelector
        featureKey={F}
        templates={list}
        selectedTemplateId={selected}
        prompt={prompt}
        onPromptChange={setPrompt}
        onTemplateChange={setSelected}
        onTemplatesChanged={() => {
          onChanged?.();
          setList([...getCustomTemplates(F), ...systemTemplates]);
        }}
      />
    );
  }
  const q = (sel: string) => document.body.querySelector(sel);
  const status = () => q('[data-part="status"]')?.textContent;
  const prompt = () => q('textarea[data-part="prompt"]') as HTMLTextAreaElement;

  it('prefills the save dialog without the bracketed part and saves a custom template', async () => {
    expect(suggestedTemplateName('标准白底图 (副本)')).toBe('标准白底图');
    const changed = vi.fn();
    view = await render(<Page onChanged={changed} />);
    await click(q('[data-action="save"]'));
    const name = q('input[data-field="templateName"]') as HTMLInputElement;
    expect(name.value).toBe('标准白底图');

    await typeInto(name, '   ');
    await click([...document.querySelectorAll('.ant-modal .ant-btn-primary')].pop());
    expect(toasts.pop()).toMatchObject({ type: 'warning', content: '请输入模板名称' });

    await typeInto(name, ' 我的白底 ');
    await click([...document.querySelectorAll('.ant-modal .ant-btn-primary')].pop());
    expect(toasts.pop()).toMatchObject({ type: 'success', content: '自定义模板「我的白底」已保存' });
    expect(changed).toHaveBeenCalledTimes(1);
    expect(getCustomTemplates(F)).toMatchObject([
      { name: '我的白底', content: '系统提示词', source: 'custom' },
    ]);
    // The new template is not selected.
    expect(status()).toBe('系统模板');
  });

  it('marks an edited prompt until it equals the template again, and sets the default', async () => {
    view = await render(<Page />);
    expect(status()).toBe('系统模板');
    await typeInto(prompt(), '改过的');
    expect(status()).toBe('系统模板 · 已修改');
    await typeInto(prompt(), '系统提示词');
    expect(status()).toBe('系统模板');
    await click(q('[data-action="star"]'));
    expect(toasts.pop()).toMatchObject({ content: '已设为默认模板' });
    expect(status()).toBe('系统模板 · 默认');
    expect((q('[data-action="star"]') as HTMLButtonElement).disabled).toBe(true);
  });

  it('edits and deletes custom templates in the manage dialog, choosing another when the selected one goes', async () => {
    const mine = addCustomTemplate(F, '我的', '我的内容');
    view = await render(<Page />);
    await chooseOption(q('[data-part="template-list"]'), '我的自定义');
    expect(prompt().value).toBe('我的内容');
    expect(status()).toBe('自定义模板');

    await click(q('[data-action="manage"]'));
    await click(q('[data-action="edit"]'));
    await typeInto(q('input[data-field="editName"]'), '  ');
    await click(q('[data-action="confirm-edit"]'));
    expect(toasts.pop()).toMatchObject({ type: 'warning', content: '模板名称不能为空' });
    await typeInto(q('input[data-field="editName"]'), '改名');
    await typeInto(q('textarea[data-field="editContent"]'), '改后内容');
    await click(q('[data-action="confirm-edit"]'));
    expect(toasts.pop()).toMatchObject({ content: '模板已更新' });
    expect(getCustomTemplates(F)[0]).toMatchObject({ id: mine.id, name: '改名', content: '改后内容' });

    await click(q('[data-action="delete"]'));
    await settle();
    await click(q('.ant-popconfirm .ant-btn-primary'));
    expect(toasts.pop()).toMatchObject({ content: '模板已删除' });
    expect(getCustomTemplates(F)).toEqual([]);
    expect(prompt().value).toBe('系统提示词');
    expect(status()).toBe('系统模板');
  });
});
