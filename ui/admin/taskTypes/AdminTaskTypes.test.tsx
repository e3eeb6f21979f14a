// The task-type page against the stand-in, signed in as the administrator: a locked type whose model is
// gone, the store's task-type list after a save and a delete (not after a batch), and the detection
// dialog's buttons.
import { describe, expect, it } from 'vitest';
import { useStore } from '@core/session/store';
import { click } from '@test/render';
import AdminTaskTypes from './AdminTaskTypes';
import { adminPage } from '@test/adminPage';
import { until } from '@test/finders';

const page = adminPage();

const text = () => document.body.textContent ?? '';
// Every toast shown since the test began (a toast leaves after 3 s, maybe before a loaded machine looks).
const rowOf = (taskId: string) =>
  [...document.querySelectorAll('[data-testid="admin-task-types"] tr')].find((tr) =>
    tr.textContent?.includes(taskId),
  ) as HTMLElement;
const buttonIn = (root: ParentNode, label: string) =>
  [...root.querySelectorAll('button')].find((b) => b.textContent?.replace(/\s/g, '') === label) as
    HTMLButtonElement | undefined;

async function mount() {
  await page.mount(<AdminTaskTypes />);
  await until(() => !!rowOf('main_poster'), 'the list');
}

describe('task-type page', { timeout: 180000 }, () => {
  it('shows "未配置" in both model columns for a locked type whose model was deleted', async () => {
    const t = page.service.state.taskTypes.find((x: any) => x.task_id === 'main_poster');
    Object.assign(t, { lock_model: true, llm_model_id: 424242 });
    await mount();
    const cells = [...rowOf('main_poster').querySelectorAll('.ant-tag')].filter(
      (tag) => tag.textContent === '未配置',
    );
    expect(cells).toHaveLength(2);
    expect(rowOf('main_poster').textContent).toContain('锁定');
    Object.assign(t, { lock_model: false, llm_model_id: null });
  });

  it('sets the store list after a save and a delete, and leaves it after a batch', async () => {
    useStore.getState().setTaskTypeConfigs([]);
    await mount();
    await click(buttonIn(rowOf('white_background'), '编辑'));
    await until(() => text().includes('编辑: 白底图生成|生成白底图'), 'the editor');
    await click(
      buttonIn(document.querySelector('.ant-modal')!, '确定') ??
        buttonIn(document.querySelector('.ant-modal')!, 'OK'),
    );
    await until(() => useStore.getState().taskTypeConfigs.length > 0, 'the store after the save');
    const saved = useStore.getState().taskTypeConfigs;
    expect(saved.map((x: any) => x.task_id)).toContain('white_background');
    expect(saved.find((x: any) => x.task_id === 'white_background')).toMatchObject({
      task_name: '白底图生成|生成白底图',
    });

    await until(
      () => !document.querySelector('.ant-modal-wrap:not([style*="none"]) [data-testid="task-type-editor"]'),
      'closing',
    );
    await click(buttonIn(rowOf('white_background'), '删除'));
    await until(() => !!document.querySelector('.ant-popconfirm'), 'the confirmation');
    expect(text()).toContain('删除任务类型「白底图生成|生成白底图」？');
    await click(document.querySelector('.ant-popconfirm .ant-btn-primary'));
    await until(
      () => !useStore.getState().taskTypeConfigs.some((x: any) => x.task_id === 'white_background'),
      'the store after the delete',
    );
    const afterDelete = useStore.getState().taskTypeConfigs;

    await click(buttonIn(document, '探测新任务'));
    await until(() => text().includes('发现'), 'the detection');
    const dialog = [...document.querySelectorAll('.ant-modal')].find((m) =>
      m.textContent?.includes('探测未配置的任务'),
    )!;
    const add = () =>
      [...dialog.querySelectorAll('button')].find((b) => b.textContent?.includes('批量添加'))!;
    expect(add().textContent?.replace(/\s/g, '')).toBe('批量添加(0)');
    expect(add().disabled).toBe(true);
    const boxes = () => [...dialog.querySelectorAll<HTMLInputElement>('input[type="checkbox"]')];
    await click(boxes()[0]);
    await click(buttonIn(dialog, '反选'));
    expect(boxes().map((b) => b.checked)).toEqual(boxes().map((_, i) => i !== 0));
    const n = boxes().length - 1;
    expect(add().textContent?.replace(/\s/g, '')).toBe(`批量添加(${n})`);
    await click(add());
    await until(() => page.toasts().some((t) => t.includes(`成功添加 ${n} 个任务类型`)), 'the batch');
    expect(useStore.getState().taskTypeConfigs).toBe(afterDelete);
  });
});
