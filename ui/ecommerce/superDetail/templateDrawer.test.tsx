// The template drawer, rendered against a scripted template service: the template it opens and reports to
// the page is the one it marks "当前使用中", the seller's stored choice first, else the service's active one.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, settle, type Rendered } from '@test/render';
import { TemplateDrawer } from './TemplateDrawer';
import { templateService } from './api';
import { storeActiveId } from './drawerTemplates';
import type { DetailPromptTemplate } from './templates';

const row = (id: number, prompt: string, isDefault: boolean): DetailPromptTemplate => ({
  id,
  templateKey: 'k' + id,
  templateName: '模板' + id,
  prompt,
  negativePrompt: '',
  description: '',
  optionKey: 'warm',
  isDefault,
  isSystem: true,
  version: 1,
  createdAt: '',
  updatedAt: '',
});

let view: Rendered | undefined;
beforeEach(() => {
  localStorage.clear();
  vi.spyOn(templateService, 'functions').mockResolvedValue({
    success: true,
    items: [{ functionKey: 'color', functionName: '配色' }],
  });
  vi.spyOn(templateService, 'options').mockResolvedValue({
    success: true,
    options: [{ optionKey: 'warm', optionName: '暖色' }],
  });
  vi.spyOn(templateService, 'templates').mockResolvedValue({
    success: true,
    templates: [row(201, '系统默认的配色', true), row(202, '服务启用的配色', false)],
    activeTemplateId: 202,
  });
});
afterEach(async () => {
  await view?.unmount();
  view = undefined;
  vi.restoreAllMocks();
});

async function openDrawer() {
  const onActiveChange = vi.fn();
  view = await render(<TemplateDrawer open onClose={() => undefined} onActiveChange={onActiveChange} />);
  for (let i = 0; i < 10 && onActiveChange.mock.calls.length === 0; i++) await settle();
  await settle();
  const marked = [...document.querySelectorAll('[title="当前使用中"]')].map((el) =>
    el.getAttribute('data-testid')?.replace('template-mark-k', ''),
  );
  return { onActiveChange, marked };
}

describe('the template drawer', () => {
  it.each([
    ['the service marks one active', null, '服务启用的配色', '202'],
    ['the seller chose another', 201, '系统默认的配色', '201'],
  ])('opens and reports the template in use when %s', async (_n, stored, prompt, id) => {
    if (stored !== null) storeActiveId('color', 'warm', stored);
    const { onActiveChange, marked } = await openDrawer();
    expect(onActiveChange).toHaveBeenCalledTimes(1);
    expect(onActiveChange).toHaveBeenCalledWith('color', 'warm', prompt, '');
    expect(marked).toEqual([id]);
  });
});
