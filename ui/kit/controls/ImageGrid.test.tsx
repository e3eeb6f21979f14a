// The picture grid of the production pages, rendered: a file that is not taken says why, and a picture being
// prepared shows a busy sign until its address arrives.
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { render, settle, type Rendered } from '@test/render';

const toasts = vi.hoisted(() => [] as Array<[string, string]>);
vi.mock('@core/tasks/taskToast', () => ({
  showToast: (kind: string, text: string) => toasts.push([kind, text]),
}));
const { ImageGrid, onlyImages } = await import('./ImageGrid');

let view: Rendered | undefined;
afterEach(async () => {
  await view?.unmount();
  view = undefined;
  toasts.length = 0;
});

async function pick(files: File[]) {
  const input = document.querySelector<HTMLInputElement>('[data-testid="g-input"]')!;
  Object.defineProperty(input, 'files', { configurable: true, value: files });
  await act(async () => input.dispatchEvent(new Event('change', { bubbles: true })));
  await settle();
}

describe('the picture grid', () => {
  it('says why a non-image, an empty or an unreadable file is not added', async () => {
    const onChange = vi.fn();
    const prepare = vi.fn(async (f: File) => {
      if (f.name === 'broken.png') throw new Error('图片解码失败');
      return 'asset:' + f.name;
    });
    view = await render(
      <ImageGrid title="商品图" images={[]} max={5} prepare={prepare} onChange={onChange} testId="g" />,
    );
    await pick([
      new File(['text'], 'notes.txt', { type: 'text/plain' }),
      new File([], 'empty.png', { type: 'image/png' }),
      new File(['x'], 'broken.png', { type: 'image/png' }),
      new File(['x'], 'good.png', { type: 'image/png' }),
    ]);
    expect(toasts).toEqual([
      ['warning', '「notes.txt」不是图片文件，未添加'],
      ['warning', '「empty.png」是空文件，未添加'],
      ['error', '「broken.png」无法读取为图片：图片解码失败'],
    ]);
    expect(prepare.mock.calls.map(([f]) => f.name)).toEqual(['broken.png', 'good.png']);
    expect(onChange).toHaveBeenCalledWith(['asset:good.png'], { kind: 'add', added: ['asset:good.png'] });
  });

  it('shows a busy sign while a picture is prepared', async () => {
    let finish: (url: string) => void = () => undefined;
    const prepare = () => new Promise<string>((resolve) => (finish = resolve));
    const onChange = vi.fn();
    view = await render(
      <ImageGrid title="商品图" images={[]} max={5} prepare={prepare} onChange={onChange} testId="g" />,
    );
    await pick([new File(['x'], 'huge.png', { type: 'image/png' })]);
    expect(document.querySelector('[data-testid="g-busy"]')).not.toBeNull();
    await act(async () => finish('asset:huge.png'));
    await settle();
    expect(document.querySelector('[data-testid="g-busy"]')).toBeNull();
    expect(onChange).toHaveBeenCalledWith(['asset:huge.png'], { kind: 'add', added: ['asset:huge.png'] });
  });

  it('takes no more than its room, refuses what its page refuses and replaces the chosen picture', async () => {
    const onChange = vi.fn();
    const props = {
      images: ['a', 'b'],
      max: 3,
      prepare: async (f: File) => 'asset:' + f.name,
      onChange,
      onTooMany: (max: number) => toasts.push(['warning', '最多 ' + max + ' 张待处理图']),
      refusal: onlyImages('只能上传图片文件'),
      testId: 'g',
    };
    view = await render(<ImageGrid {...props} />);
    await pick([
      new File(['t'], 'notes.txt', { type: 'text/plain' }),
      new File(['x'], 'c.png', { type: 'image/png' }),
      new File(['x'], 'd.png', { type: 'image/png' }),
    ]);
    expect(toasts).toEqual([
      ['warning', '只能上传图片文件'],
      ['warning', '最多 3 张待处理图'],
    ]);
    expect(onChange).toHaveBeenLastCalledWith(['a', 'b', 'asset:c.png'], {
      kind: 'add',
      added: ['asset:c.png'],
    });
    await act(async () => document.querySelectorAll<HTMLElement>('[aria-label="替换"]')[1].click());
    await pick([new File(['x'], 'e.png', { type: 'image/png' })]);
    expect(onChange).toHaveBeenLastCalledWith(['a', 'asset:e.png'], { kind: 'replace', index: 1 });
  });
});
