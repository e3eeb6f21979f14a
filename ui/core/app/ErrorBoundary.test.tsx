// The error view of a page that fails to render: the frame stays, the seller reads what failed and gets the
// three ways on, first as plain texts and then in the UI kit's result view once that has loaded.
import { vi, afterEach, describe, expect, it } from 'vitest';
import { render, settle, type Rendered } from '@test/render';
import { ErrorBoundary } from './ErrorBoundary';

let view: Rendered | null = null;
afterEach(async () => {
  await view?.unmount();
  view = null;
});

function Broken(): never {
  throw new Error('页面数据损坏');
}

describe('a page that fails to render', () => {
  it('shows what failed with its three buttons, then in the result view', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    view = await render(
      <div>
        <span>frame</span>
        <ErrorBoundary>
          <Broken />
        </ErrorBoundary>
      </div>,
    );
    const text = () => document.body.textContent ?? '';
    expect(text()).toContain('frame');
    expect(text()).toContain('页面渲染异常');
    expect(text()).toContain('页面数据损坏');
    const deadline = Date.now() + 90000;
    while (!document.querySelector('.ant-result-error') && Date.now() < deadline) await settle(20);
    const result = document.querySelector('.ant-result-error')!;
    expect(result.textContent).toContain('页面渲染异常');
    expect(result.textContent).toContain('页面数据损坏');
    expect([...result.querySelectorAll('button')].map((b) => b.textContent!.replace(/\s/g, ''))).toEqual([
      '🏠HOME',
      '重新加载',
      '复制错误信息',
    ]);
  });
});
