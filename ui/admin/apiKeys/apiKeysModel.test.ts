// The provider-key page's pure rules: the mask, the add checks in order, the edit body without a typed
// key, the model draft's body with a cleared group, and the icon list keeping a foreign value.
import { describe, expect, it } from 'vitest';
import {
  addKeyError,
  editKeyBody,
  groupControls,
  groupTagLabel,
  iconChoices,
  maskKey,
  modelDraft,
  modelDraftBody,
  permissionLabel,
} from './apiKeysModel';

describe('provider keys', () => {
  it.each([
    ['sk-' + 'a'.repeat(33) + 'wxyz', 'sk-a****wxyz'],
    ['0123456789abcdef', '0123****cdef'],
    ['0123456789', '****'],
    ['0123456789abcde', '****'],
    ['sk-s****0001', 'sk-s****0001'],
    ['', ''],
  ])('masks %s as %s', (key, shown) => {
    expect(maskKey(key)).toBe(shown);
  });

  it('checks the add row in order, a trimmed name already taken before the key', () => {
    const keys = [{ id: 1, name: 'main' }];
    expect(addKeyError({ name: ' ' }, keys)).toBe('请输入名称');
    expect(addKeyError({ name: ' main ' }, keys)).toBe('名称 "main" 已存在');
    expect(addKeyError({ name: 'new' }, keys)).toBe('请输入Key');
    expect(addKeyError({ name: 'new', keyValue: 'k' }, keys)).toBe('请选择或输入 Key 组名');
    expect(addKeyError({ name: 'new', keyValue: 'k', groupId: 'g' }, keys)).toBeNull();
  });

  it('moves an existing group typed in the box into the choice', () => {
    const groups = [{ name: 'pool', key_count: 2 }];
    expect(groupControls('pool', groups)).toEqual({ choice: 'pool', box: '' });
    expect(groupControls('fresh', groups)).toEqual({ box: 'fresh' });
    expect(groupTagLabel(groups[0], [{ group_key: 'pool' }, { group_key: '' }])).toBe('pool (2Key / 1模型)');
  });

  it('sends a key on edit only when one was typed', () => {
    const keys = [
      { id: 1, name: 'a' },
      { id: 2, name: 'b' },
    ];
    expect(editKeyBody({ id: 1, name: ' a ', keyValue: '', groupId: ' g ' }, keys)).toEqual({
      body: { name: 'a', groupId: 'g' },
    });
    expect(editKeyBody({ id: 1, name: 'a', keyValue: 'sk-new', groupId: 'g' }, keys)).toEqual({
      body: { name: 'a', groupId: 'g', keyValue: 'sk-new' },
    });
    expect(editKeyBody({ id: 1, name: 'b', groupId: 'g' }, keys)).toEqual({ error: '名称 "b" 已存在' });
    expect(editKeyBody({ id: 1, name: 'a', groupId: ' ' }, keys)).toEqual({ error: 'Key 组名不能为空' });
  });

  it('sends the whole model draft, a cleared group as the empty text', () => {
    const draft = modelDraft({ display_name: 'D', group_key: 'pool', visibility_mode: 'verified' });
    expect(draft).toMatchObject({
      alias: 'D',
      group_key: 'pool',
      sort_order: 0,
      visibility_mode: 'verified',
    });
    const body = modelDraftBody({ ...draft, group_key: undefined, sort_order: null });
    expect(body.group_key).toBe('');
    expect(body.sort_order).toBe(0);
    expect(Object.keys(body)).toHaveLength(10);
    expect(permissionLabel('verified')).toBe('私有');
    expect(iconChoices('custom_icon').at(-1)).toEqual(['custom_icon', 'custom_icon']);
    expect(iconChoices('banana')).toHaveLength(20);
  });
});
