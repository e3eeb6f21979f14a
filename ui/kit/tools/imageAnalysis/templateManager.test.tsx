import { useState } from 'react';
import { App } from 'antd';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { watchToasts } from '@test/finders';
import { click, render, settle, typeInto, type Rendered } from '@test/render';
import {
  addCustomTemplate,
  getCustomTemplates,
  setDefaultTemplate,
  type FeatureTemplate,
} from '@kit/drawing/templateStore';
import { TemplateManager, nextAfterDelete } from './TemplateManager';

const F = 'image-analysis';
const SYSTEM: FeatureTemplate = {
  id: 'sys_1',
  featureKey: F,
  name: '八维分析',
  content: '系统内容',
  source: 'system',
  isDefault: false,
  createdAt: '',
  updatedAt: '',
};

let view: Rendered | undefined;
let toasts: ReturnType<typeof watchToasts> | undefined;
beforeEach(() => {
  toasts = watchToasts();
});
afterEach(async () => {
  toasts?.stop();
  await view?.unmount();
  view = undefined;
  document.body.innerHTML = '';
});

/** The page's part: its list (custom templates, then the system one), its choice and its prompt. */
function Page({
  prompt,
  chosen,
  onChoose,
}: {
  prompt: string;
  chosen: string | null;
  onChoose: (id: string | null) => void;
}) {
  const read = () => [...getCustomTemplates(F), SYSTEM];
  const [list, setList] = useState<FeatureTemplate[]>(read);
  const [chosenId, setChosenId] = useState<string | null>(chosen);
  return (
    <App>
      <TemplateManager
        open
        onClose={() => undefined}
        featureKey={F}
        templates={list}
        prompt={prompt}
        chosenId={chosenId}
        reload={async () => setList(read())}
        choose={(id) => {
          setChosenId(id);
          onChoose(id);
        }}
      />
    </App>
  );
}

const q = (sel: string) => document.body.querySelector(sel);
// Every toast shown in the case: a toast closes on the real clock, which a loaded machine lets run past it.
const notices = () => toasts!.shown().split('\n');
const names = () =>
  [...document.querySelectorAll('[data-template]')].map((n) => n.getAttribute('data-template'));
const addButton = () => q('[data-action="add"]') as HTMLButtonElement;

describe('analysis template manager', () => {
  it('adds the prompt as a named custom template, once per name, and chooses it', async () => {
    const chose = vi.fn();
    view = await render(<Page prompt="分析配色" chosen="sys_1" onChoose={chose} />);
    expect(q('.ant-modal')?.textContent).toContain('暂无自定义模板，点击上方按钮创建');
    expect(addButton().disabled).toBe(true);
    const name = q('input[placeholder="输入模板名称"]') as HTMLInputElement;
    await typeInto(name, ' 配色 ');
    await click(addButton());
    await settle();
    const [added] = getCustomTemplates(F);
    expect(added).toMatchObject({ name: '配色', content: '分析配色', source: 'custom' });
    expect(chose).toHaveBeenCalledWith(added.id);
    expect(name.value).toBe('');
    expect(names()).toEqual(['配色']);
    expect(notices()).toContain('自定义模板「配色」已保存');

    await typeInto(name, '配色');
    await click(addButton());
    await settle();
    expect(notices()).toContain('模板「配色」已存在');
    expect(getCustomTemplates(F)).toHaveLength(1);
  });

  it('edits a template, refusing an empty name, and makes one the default', async () => {
    const mine = addCustomTemplate(F, '旧名', '旧内容');
    view = await render(<Page prompt="" chosen={null} onChoose={() => undefined} />);
    expect(addButton().disabled).toBe(true);
    await click(q('[data-action="edit"]'));
    await typeInto(q('input[data-field="editName"]'), '  ');
    await click(q('[data-action="save-edit"]'));
    await settle();
    expect(notices()).toContain('请输入模板名称');
    await typeInto(q('input[data-field="editName"]'), '新名');
    await typeInto(q('textarea[data-field="editContent"]'), '新内容');
    await click(q('[data-action="save-edit"]'));
    await settle();
    expect(notices()).toContain('模板已更新');
    expect(getCustomTemplates(F)).toMatchObject([{ id: mine.id, name: '新名', content: '新内容' }]);

    await click(q('[data-action="star"]'));
    await settle();
    expect(getCustomTemplates(F)[0].isDefault).toBe(true);
    expect(q('[data-action="is-default"]')).not.toBeNull();
    expect(notices()).toContain('已设为默认');
  });

  it('deletes after confirmation and chooses the template that followed the chosen one', async () => {
    const a = addCustomTemplate(F, '甲', '内容甲');
    addCustomTemplate(F, '乙', '内容乙');
    setDefaultTemplate(F, a.id);
    const chose = vi.fn();
    view = await render(<Page prompt="" chosen={a.id} onChoose={chose} />);
    await click(q('[data-template="甲"] [data-action="delete"]'));
    await settle();
    await click(q('.ant-popconfirm .ant-btn-primary'));
    await settle();
    expect(names()).toEqual(['乙']);
    expect(chose).toHaveBeenCalledWith(getCustomTemplates(F)[0].id);
    expect(notices()).toContain('已删除');
  });

  it.each([
    ['the one that followed', ['a', 'b', 'c'], 'b', 'c'],
    ['the one before for the last', ['a', 'b', 'c'], 'c', 'b'],
    ['none when nothing is left', ['a'], 'a', null],
  ])('after a delete: %s', (_name, ids, gone, want) => {
    const list = ids.map((id) => ({ ...SYSTEM, id }));
    expect(nextAfterDelete(list, gone)).toBe(want);
  });
});
