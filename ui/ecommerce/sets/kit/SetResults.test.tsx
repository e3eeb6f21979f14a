// The result cards of a set page, rendered: a result that was made but not saved says so.
import { afterEach, describe, expect, it } from 'vitest';
import { render, type Rendered } from '@test/render';
import type { SetPositionTask } from '../setEngine';
import { SetResults } from './SetResults';

let view: Rendered | undefined;
afterEach(() => view?.unmount());

const task = (id: string, over: Partial<SetPositionTask>): SetPositionTask => ({
  positionId: id,
  positionLabel: id,
  taskId: '1',
  status: 'success',
  versions: [{ url: 'blob:x', createdAt: '', prompt: 'p' }],
  currentVersion: 0,
  prompt: 'p',
  ...over,
});

describe('set result cards', () => {
  it('marks a success whose picture was not saved, and only that one', async () => {
    const noop = () => undefined;
    view = await render(
      <SetResults
        title="详情页方案"
        tasks={[task('a', {}), task('b', { error: '生成成功，但自动保存失败；远程链接可能不可达' })]}
        ratio="3:4"
        displayUrls={{}}
        saving={false}
        onLoadHistory={noop}
        onSaveToWorks={noop}
        onClear={noop}
        onRegenerate={noop}
        onInpaint={noop}
        onRemove={noop}
        onSelectVersion={noop}
        promptFromFile={async () => ''}
      />,
    );
    const doc = view.container;
    expect(doc.querySelector('[data-testid="save-failed-a"]')).toBeNull();
    expect(doc.querySelector('[data-testid="save-failed-b"]')?.textContent).toBe(
      '生成成功，但自动保存失败；远程链接可能不可达',
    );
    expect(doc.querySelector('[data-testid="set-success"]')?.textContent).toBe('✓2');
  });
});
