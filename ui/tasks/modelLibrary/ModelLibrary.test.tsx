// The model-person page's wiring: a skin chosen by hand survives a market change and "重置" overwrites it,
// a 1K-only model brings the size down to 1K, eighteen persons show a red total and are refused before
// anything is submitted, three references leave no "+" slot, and a card whose task is cancelled says so.
import { App as AntApp, ConfigProvider } from 'antd';
import { afterEach, describe, expect, it } from 'vitest';
import { useStore } from '@core/session/store';
import { emitTaskCancelled } from '@core/tasks/pollTask';
import { chooseOption, click, render, settle, type Rendered } from '@test/render';
import ModelLibrary from './ModelLibrary';
import { REFERENCES_KEY } from './modelPerson';
import { useModelSystemStore } from './modelSystemStore';

let view: Rendered | null = null;
afterEach(async () => {
  await view?.unmount();
  view = null;
  useModelSystemStore.setState({ tasks: [] });
  useStore.setState({ runningTasks: [] } as any);
  await settle(20);
});

const show = async () => {
  view = await render(
    <ConfigProvider>
      <AntApp>
        <ModelLibrary />
      </AntApp>
    </ConfigProvider>,
  );
  await settle(20);
};
const byId = (id: string) => document.querySelector(`[data-testid="${id}"]`);
const shown = (id: string) =>
  byId(id)?.querySelector('.ant-select-content, .ant-select-selection-item')?.textContent;
const text = () => document.body.textContent ?? '';

describe('the model-person page', { timeout: 60000 }, () => {
  it('keeps a skin chosen by hand through a market change; "重置" writes the recommendation again', async () => {
    await show();
    await chooseOption(byId('model-skin'), '古铜');
    await chooseOption(byId('model-market'), '韩国站');
    expect(shown('model-skin')).toBe('古铜');
    expect(shown('model-hairLength')).toBe('长发');
    expect(shown('model-hairStyle')).toBe('微卷');
    await click([...document.querySelectorAll('a')].find((a) => a.textContent === '重置'));
    expect(shown('model-skin')).toBe('白皙');
    expect(text()).toContain('已重置推荐参数');
  });

  it('shows eighteen persons in red and refuses them before submitting anything', async () => {
    await show();
    await click([...document.querySelectorAll('a')].find((a) => a.textContent === '全选'));
    await chooseOption(byId('model-per-age'), '2张');
    expect(byId('model-total')!.textContent).toBe('18张');
    expect(byId('model-total')!.className).toContain('red');
    await click(byId('model-generate'));
    await settle(20);
    expect(text()).toContain('单次最多生成 12 张，请减少年龄段或数量');
    expect(useModelSystemStore.getState().tasks).toEqual([]);
  });

  it('switches a 2K size to 1K for a model that draws 1K only', async () => {
    sessionStorage.setItem('pm_model-system', JSON.stringify({ size: '2K' }));
    useStore.setState({ selectedDrawingModel: 'nano-banana-2' } as any);
    await show();
    expect(shown('model-size')).toBe('2K');
    await view!.unmount();
    useStore.setState({ selectedDrawingModel: 'memefast/gpt-image-2' } as any);
    await show();
    expect(shown('model-size')).toBe('1K');
  });

  it('shows three references with their count and no "+" slot', async () => {
    sessionStorage.setItem(REFERENCES_KEY, JSON.stringify(['data:image/png;base64,a', 'b', 'c']));
    await show();
    expect(document.querySelectorAll('[data-testid="model-reference"]')).toHaveLength(3);
    expect(byId('model-reference-add')).toBeNull();
    expect(text()).toContain('人物参考图(可选)（3/3）');
  });

  it('turns the card of a cancelled task into "任务已被中止"', async () => {
    useModelSystemStore.getState().setModelSystemTasks([
      {
        id: 'young_adult-1-0-aaaa',
        ageKey: 'young_adult',
        ageLabel: '青年',
        prompt: 'p',
        status: 'running',
        taskId: 77,
      },
      {
        id: 'senior-1-0-bbbb',
        ageKey: 'senior',
        ageLabel: '中老年',
        prompt: 'p',
        status: 'running',
        taskId: 78,
      },
    ]);
    await show();
    const cards = () => [...document.querySelectorAll('[data-testid="model-card"]')];
    expect(cards().every((c) => c.textContent?.includes('生成中'))).toBe(true);
    emitTaskCancelled(77);
    await settle(20);
    expect(cards().map((c) => c.getAttribute('data-status'))).toEqual(['failed', 'running']);
    expect(cards()[0].textContent).toContain('任务已被中止');
  });
});
