// Scripted `image_analysis` answers of the detail-set pages (queue them with
// `state.answerQueues.set('image_analysis', [...])`, pass 1 first): the product facts in a fence, and
// pass-2 plans in the forms models give them.

/** Pass 1: the product facts inside a code fence. */
export const FACTS_IN_FENCE =
  '```json\n' +
  JSON.stringify({
    cat: '床头柜',
    name: '北欧实木床头柜',
    look: '浅木色方形柜体',
    mat: '实木',
    facts: { 结构特征: '双抽屉、圆柱支脚', color: '浅木色' },
    points: ['大容量收纳', '静音抽屉'],
    scenes: ['卧室'],
    words: ['北欧', '实木'],
  }) +
  '\n```';

/** A pass-2 plan of `count` pages; `mark` names every page's type so a test can find it in prompts. */
export function detailPlan(count, mark = 'Page') {
  return {
    style: { design: '北欧简约', color: '暖白', light: '柔和侧光', bg: '卧室', density: '中' },
    pages: Array.from({ length: count }, (_, k) => ({
      i: k + 1,
      type: `${mark}${k + 1}`,
      goal: k === 0 ? '场景氛围' : '',
      target_object: '床头柜',
      optimization_goal: '适合温馨卧室场景',
      replace_boundary: '新商品严格限定在旧商品外轮廓内，保留床头板与绿植。',
      people: [],
      text_slots: [{ slot: '主标题', position: '顶部', lines: '1', role: '标题', value: `PLAN${k + 1}` }],
      remove_empty: true,
    })),
    avoid: '不复制原文案',
  };
}

/** A think block and two fenced plans: the fuller one (more pages) is the answer. */
export const thinkAndTwoFences = (count) =>
  '<think>先看参考页 {"pages": []}</think>\n```json\n' +
  JSON.stringify(detailPlan(1, 'Draft')) +
  '\n```\n最终：\n```json\n' +
  JSON.stringify(detailPlan(count)) +
  '\n```';

/** Fewer pages than references. */
export const fewerPages = (pages) => JSON.stringify(detailPlan(pages));

/** A plan cut off in the middle of its pages. */
export const cutPlan = (count) => {
  const full = JSON.stringify(detailPlan(count));
  return full.slice(0, Math.floor(full.length * 0.8));
};

/** Prose without any object. */
export const PROSE = '参考页整体为北欧风格，建议保留版式并替换商品，文案突出收纳。';

/** The plan after the STRUCTURED_DATA marker, with prose before it. */
export const inStructuredData = (count) =>
  '分析完成。\nSTRUCTURED_DATA：\n' + JSON.stringify({ STRUCTURED_DATA: detailPlan(count) });

export const EMPTY_ANSWER = '';
