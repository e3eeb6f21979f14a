// The result cards of a set page, rendered: a result that was made but not saved says so; an edited prompt
// regenerates the position.
import { act, type ComponentProps } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, render, settle, type Rendered } from '@test/render';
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

const noop = () => undefined;
/** The result cards of `tasks`, every callback a no-op unless given. */
const renderResults = (tasks: SetPositionTask[], over: Partial<ComponentProps<typeof SetResults>> = {}) =>
  render(
    <SetResults
      title="详情页方案"
      tasks={tasks}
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
      {...over}
    />,
  );

describe('set result cards', () => {
  it('marks a success whose picture was not saved, and only that one', async () => {
    view = await renderResults([
      task('a', {}),
      task('b', { error: '生成成功，但自动保存失败；远程链接可能不可达' }),
    ]);
    const doc = view.container;
    expect(doc.querySelector('[data-testid="save-failed-a"]')).toBeNull();
    expect(doc.querySelector('[data-testid="save-failed-b"]')?.textContent).toBe(
      '生成成功，但自动保存失败；远程链接可能不可达',
    );
    expect(doc.querySelector('[data-testid="set-success"]')?.textContent).toBe('✓2');
  });

  it.each([
    ['a new text regenerates with it', '新的提示词', '新的提示词'],
    ['an emptied text regenerates with the generated prompt', '  ', undefined],
  ])('"编辑提示词": %s', async (_n, text, sent) => {
    const onRegenerate = vi.fn();
    view = await renderResults([task('a', {})], { onRegenerate });
    await act(async () => {
      view!.container
        .querySelector('[data-testid="set-card-a"]')!
        .dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
    });
    await settle();
    const item = [...document.querySelectorAll<HTMLElement>('.ant-dropdown-menu-item')].find(
      (el) => el.textContent === '编辑提示词',
    );
    await click(item);
    await settle();
    const box = document.querySelector<HTMLTextAreaElement>(
      'textarea[placeholder="修改提示词后点击确认重新生成..."]',
    )!;
    expect(box.value).toBe('p');
    await act(async () => {
      const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;
      set.call(box, text);
      box.dispatchEvent(new Event('input', { bubbles: true }));
    });
    const ok = [...document.querySelectorAll<HTMLElement>('.ant-modal button')].find(
      (b) => b.textContent?.replace(/\s/g, '') === '以新提示词重新生成',
    );
    await click(ok);
    expect(onRegenerate).toHaveBeenCalledTimes(1);
    expect(onRegenerate.mock.calls[0][0].positionId).toBe('a');
    expect(onRegenerate.mock.calls[0][1]).toBe(sent);
  });
});
