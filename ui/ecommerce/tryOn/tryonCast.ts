// The multi-person cast of the try-on drawing prompt: the people of a people mode and who of them shows
// the product.
import { PEOPLE_MODE_OPTIONS, TRYON_CAST_SCENES, TRYON_CASTS, optionLabel } from './tryonTexts';

function mainPerson(cast: readonly { role: string; gender: string }[], subject: string): string {
  const first = cast[0]?.role ?? '';
  switch (subject) {
    case 'main_female':
      return cast.find((c) => c.gender === '女')?.role ?? first;
    case 'main_male':
      return cast.find((c) => c.gender === '男')?.role ?? first;
    case 'main_parent':
      return cast.find((c) => /[父母]/.test(c.role))?.role ?? first;
    case 'main_child':
      return (
        cast.find((c) => c.role === '孩子' || c.role === '同学 C')?.role ?? cast[cast.length - 1]?.role ?? ''
      );
    case 'main_grandparent':
      return cast.find((c) => c.role.includes('祖'))?.role ?? first;
    default:
      return '由画面自然决定（不要刻意强调某一人）';
  }
}

/** The multi-person paragraph of a people mode, or empty in single mode. */
export function castText(mode: string, subject: string): string {
  const cast = TRYON_CASTS[mode] ?? [];
  if (mode === 'single' || cast.length === 0) return '';
  return [
    '【多人情景模式：' + optionLabel(PEOPLE_MODE_OPTIONS, mode) + '】',
    '人物清单（共 ' + cast.length + ' 人）：',
    ...cast.map((c) => '  - ' + c.role + '：' + c.gender + ' · ' + c.age + ' · ' + c.description),
    '主展示对象：' + mainPerson(cast, subject) + '；商品展示在主展示对象身上，其他人自然陪伴。',
    '人物之间关系自然真实，有眼神与动作交流。',
    '只有主展示对象直接接触商品，其他人不抢夺商品焦点。',
    '多人纪实真实生活瞬间（按以下场景生成，所有场景必须白天光量充足）：',
    ...(TRYON_CAST_SCENES[mode] ?? []),
    '禁止五人及以上的拥挤合影、卡通全家福海报、影楼全家福、广告感与昏暗夜景光线。',
  ].join('\n');
}
