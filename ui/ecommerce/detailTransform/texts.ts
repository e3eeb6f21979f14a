// The texts built from a detail-set analysis: the readable analysis of the prompt editor, page labels, the
// instruction of one page that the drawing step consumes, and an edited page text kept in the analysis.
import { isPlainObject } from '@kit/json';
import {
  extractJsonObject,
  firstText,
  listText,
  normalizeSetAnalysis,
  objectText,
  str,
  type Json,
  type NormalizedAnalysis,
} from './analysis';
import type { DetailSetMode } from './config';

export const FACT_KEY_LABELS: Readonly<Record<string, string>> = Object.freeze({
  shape: '造型',
  form: '造型',
  structure: '结构',
  color: '颜色',
  primary_color: '主色',
  color_primary: '主色',
  secondary_color: '辅色',
  color_secondary: '辅色',
  material: '材质',
  mat: '材质',
  texture: '质感',
  size: '尺寸',
  dimension: '尺寸',
  style: '风格',
  function: '功能',
  usage: '用途',
  scene: '场景',
  armrest: '扶手',
  has_armrest: '扶手',
  cushion: '坐垫',
  seat: '坐垫',
  backrest: '靠背',
  frame: '框架',
  frame_color: '框架颜色',
  legs: '支脚',
  drawer: '抽屉',
  handle: '把手',
  tabletop: '台面',
  storage: '收纳',
  logo: '标识',
  pattern: '图案',
});

const own = (k: string) => Object.prototype.hasOwnProperty.call(FACT_KEY_LABELS, k);

/** A fact key's label: the key as is, then in lower case, else with underscores as blanks. */
export function factLabel(key: string): string {
  if (own(key)) return FACT_KEY_LABELS[key];
  const lower = key.toLowerCase();
  if (own(lower)) return FACT_KEY_LABELS[lower];
  return key.replace(/_/g, ' ');
}

const obj = (v: unknown): Json => (isPlainObject(v) ? v : {});
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const lt = (v: unknown) => listText(v, factLabel);

export const REPLICA_CONSTRAINT =
  '。【复刻约束】严格遵循参考详情页的设计版式，不要增加或减少设计版式元素（如分区/装饰/留白节奏等）';

const ANALYSIS_HEADINGS = ['【商品分析】', '【参考详情页结构】', '【视觉DNA】', '【侵权规避规则】'];
export const isAnalysisLike = (text: string) => ANALYSIS_HEADINGS.some((h) => text.includes(h));

// Slots.
const slotsOf = (page: Json): unknown[] =>
  list(page.copy_structure).length ? list(page.copy_structure) : list(page.text_slots);

/** Every slot: its name, purpose, source and the new product's value (or its removal). */
export function fullSlotText(page: Json): string {
  return slotsOf(page)
    .map((e, k) => {
      if (!isPlainObject(e)) return str(e);
      const name = firstText(e.slot, e.name, e.label) || `槽位${k + 1}`;
      const parts = [name];
      if (str(e.role)) parts.push('用途=' + str(e.role));
      if (str(e.need)) parts.push('取值=' + str(e.need));
      parts.push(str(e.value) ? '新商品值=' + str(e.value) : '新商品值=空，生成时删除该项');
      return parts.join('；');
    })
    .filter(Boolean)
    .join('\n  · ');
}

/** The slots' distribution: name, position, lines and purpose per slot. */
export function shortSlotText(page: Json): string {
  return slotsOf(page)
    .map((e, k) => {
      if (!isPlainObject(e)) return `文案${k + 1}`;
      const parts = [firstText(e.slot, e.name, e.label) || `文案${k + 1}`];
      const pos = firstText(e.position, e.area, e.location);
      if (pos) parts.push('位置=' + pos);
      if (str(e.lines)) parts.push('行数=' + str(e.lines));
      if (str(e.role)) parts.push('用途=' + str(e.role));
      return parts.join('；');
    })
    .join(' / ');
}

// Labels.
/** "第<k+1>页 <type>｜<goal>" of page k (0-based). */
export function pageLabelOf(analysis: unknown, index: number): string {
  const n = normalizeSetAnalysis(analysis, index + 1);
  const page = n?.pages[index];
  let type: string;
  let goal: string;
  if (page) {
    type = str(page.type) || `Page ${index + 1}`;
    goal = firstText(page.goal, page.selling_point);
  } else {
    const a = obj(analysis);
    const pm = obj(list(a.page_mapping)[index]);
    const ps = obj(list(a.page_structure)[index]);
    type = firstText(pm.reference_page_type, ps.page_type) || `Page ${index + 1}`;
    goal = firstText(pm.new_page_theme, ps.page_goal);
  }
  return goal ? `第${index + 1}页 ${type}｜${goal}` : `第${index + 1}页 ${type}`;
}

// The readable analysis.
const JSON_LIKE_KEYS = /"?(product|pages|style|avoid|page_structure|product_analysis)"?\s*[:：]/;

export const PARSE_FAILED_TEXT =
  '【图片分析结果】\n结构化分析结果解析失败，请重新点击图片分析；原始 JSON 已保留在内部分析数据中，不写入提示词框。';

/** The analysis as the seller reads it in the prompt editor. */
export function buildReadableAnalysis(raw: string, pageCount: number): string {
  const found = extractJsonObject(raw);
  if (!found) {
    const t = String(raw ?? '').trim();
    const looksJson =
      t.startsWith('{') || t.startsWith('```') || t.startsWith('<think>') || JSON_LIKE_KEYS.test(t);
    return looksJson ? PARSE_FAILED_TEXT : String(raw ?? '');
  }
  const n = normalizeSetAnalysis(found, pageCount)!;
  const p = n.product;
  const lines: string[] = [
    '【商品分析】',
    '品类：' + p.category,
    '名称线索：' + p.name_hint,
    '外观/材质：' + [p.appearance, p.material].filter(Boolean).join('；'),
    '可见事实：' + objectText(p.facts, factLabel),
    '核心卖点：' + lt(p.selling_points),
    '使用场景：' + lt(p.usage_scenarios),
    '文案关键词：' + lt(p.copy_keywords),
    '',
    '【参考详情页结构】',
  ];
  n.pages.forEach((pg, k) => {
    const num = Number(pg.i) || k + 1;
    const goal = str(pg.goal);
    lines.push(`第${num}页：${str(pg.type) || 'Custom'}${goal ? '｜' + goal : ''}`);
    lines.push('- 版式：' + str(pg.layout));
    lines.push('- 背景/构图保留：' + firstText(pg.bg_keep, pg.background_keep, pg.keep));
    lines.push('- 商品区域：' + firstText(pg.prod_area, pg.old_product_area));
    lines.push('- 新商品放置：' + firstText(pg.place, pg.new_product_placement));
    lines.push('- 视觉方向：' + str(pg.visual));
    lines.push('- 卖点/文案方向：' + [str(pg.selling_point), str(pg.copy)].filter(Boolean).join('；'));
    const slots = fullSlotText(pg);
    lines.push('- 文案架构/槽位：' + (slots ? '\n  · ' + slots : '无可用槽位或模板无文案'));
    if (pg.remove_empty) lines.push('- 空项规则：商品图取不到值的参数/卖点直接删除，不保留空标签，不编造');
  });
  const s = n.style;
  lines.push(
    '',
    '【视觉DNA】',
    '风格：' + s.design,
    '色彩：' + s.color,
    '光影/背景：' + [s.lighting, s.background].filter(Boolean).join('；'),
    '信息密度：' + s.density,
    '',
    '【侵权规避规则】',
    isPlainObject(n.avoid) || Array.isArray(n.avoid) ? JSON.stringify(n.avoid, null, 2) : str(n.avoid),
  );
  return lines
    .map((l) => l.replace(/\s+$/, ''))
    .join('\n')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

// The page instruction.
const SCENE_WORD = /(?:完美融入|融入|适合|适配|适应)([^，。、；]{1,20})/;

/** "优化目标：" of a page: what replaces what, and the scene taken from the fallback text. */
export function describeOptimizationGoal(input: { category?: string; target?: string; fallback?: string }) {
  const m = SCENE_WORD.exec(input.fallback ?? '');
  const scene = m ? m[1].replace(/(场景|环境|氛围)$/, '') : '';
  const end = scene ? `。完美融入${scene}。` : '。';
  const category = (input.category ?? '').trim();
  const target = (input.target ?? '').trim();
  if (target) return `替换参考图中的${target}为商品图中的${category ? category + '商品' : '商品'}${end}`;
  if (category) return `将商品图中的${category}商品融入参考详情图中${end}`;
  return `替换参考图中的目标旧商品为商品图中的新商品${end}`;
}

// Phrasings that adapt the new product to the old region or confine it to the old product.
const G = '[^。；]{0,24}';
const OLD = '(?:旧商品|原商品|旧柜体|原柜体|原区域|旧区域|旧物品|原物品|旧家具|原家具)';
const BOUNDARY_FAULTS: RegExp[] = [
  /在该区域内适度加宽和增高以匹配自身比例/,
  new RegExp(`可${G}内适度加宽和增高`),
  new RegExp(`适度(?:加宽|增高|放大|缩小)[^。；]{0,12}(?:匹配|适应|适配|贴合)`),
  new RegExp(`(?:加宽|增高|拉伸|压扁|缩放)[^。；]{0,12}${OLD}`),
  new RegExp(`(?:匹配|适应|适配|贴合)${G}${OLD}[^。；]{0,12}(?:尺寸|大小|比例)`),
  new RegExp(`受${OLD}${G}(?:尺寸)?${G}(?:影响|限制|约束)`),
  new RegExp(`[旧原](?:商品)?区域[内中][^。；]{0,12}(?:加宽|增高|缩放)`),
  new RegExp(`严格限定在${G}(?:外轮廓|投影范围|边界|轮廓|范围)内`),
  new RegExp(`限定在${G}${OLD}${G}范围内`),
  new RegExp(`[旧原](?:商品|柜体|物品|家具)${G}(?:外轮廓|投影范围|边界|轮廓)${G}内`),
  new RegExp(`(?:不得|不可|不要)(?:超出|越过|超过)${G}${OLD}${G}(?:边界|轮廓|范围)`),
  new RegExp(`[新本]商品(?:仅|只能|须|必须)(?:被)?限定在${G}内`),
  new RegExp(`以[旧原](?:商品|柜体|物品)${G}(?:轮廓|边界|范围)为(?:准|界)`),
];

export const BOUNDARY_SENTENCE = '新商品按商品图自身真实比例与尺寸摆放，不受旧商品边界、外轮廓或投影范围限制';

/** A replace boundary without phrasings that fit the new product to the old one. */
export function sanitizeReplaceBoundary(text: string): string {
  const t = String(text ?? '');
  if (!BOUNDARY_FAULTS.some((re) => re.test(t))) return t;
  const keep = /(?:不得覆盖|不可覆盖|保留)[^。；]*/.exec(t);
  return (
    BOUNDARY_SENTENCE +
    (keep ? '，' + keep[0] : '') +
    '；旧商品区域仅作位置参考，不得让新商品缩放、加宽、增高或变形去适配旧区域。'
  );
}

function personLine(p: Json, k: number): string {
  const who = `人物[${k + 1}]（${str(p.role) || '人物' + (k + 1)}）：`;
  const base = ['gender', 'skin', 'ethnicity', 'age']
    .map((f) => str(p[f]))
    .filter(Boolean)
    .join('/');
  const more = (
    [
      ['姿态=', 'posture'],
      ['朝向=', 'body_orientation'],
      ['表情=', 'expression'],
      ['穿搭=', 'outfit'],
      ['发型=', 'hairstyle'],
      ['冲突=', 'conflict_with_product'],
      ['调整=', 'adjustment_reason'],
    ] as const
  )
    .filter(([, f]) => str(p[f]))
    .map(([l, f]) => l + str(p[f]))
    .join('；');
  return who + base + (more ? '；' + more : '');
}

function pageParts(analysis: unknown, pageNo: number, pageCount: number) {
  const n: NormalizedAnalysis | null = normalizeSetAnalysis(analysis, pageCount);
  const raw = obj(analysis);
  const page: Json = obj(n?.pages[pageNo - 1]);
  const mapping = obj(list(raw.page_mapping)[pageNo - 1]);
  const structure = obj(list(raw.page_structure)[pageNo - 1]);
  return { n, raw, page, mapping, structure };
}

/** The instruction of page n: facts first, then layout, light, copy, replacement, people, slots, style. */
export function buildPageInstruction(
  analysis: unknown,
  pageNo: number,
  pageCount: number,
  productCount: number,
  mode: DetailSetMode,
): string {
  const { n, raw, page: P, mapping: M, structure: T } = pageParts(analysis, pageNo, pageCount);
  const S = n?.style ?? { design: '', color: '', lighting: '', background: '', density: '' };
  const product = n?.product;
  const vd = obj(raw.visual_dna);
  const ld = obj(raw.layout_dna);
  const out: string[] = [];
  const add = (label: string, value: string) => {
    if (value) out.push(label + value);
  };
  const anything = !!(
    Object.keys(P).length ||
    Object.keys(M).length ||
    Object.keys(T).length ||
    n ||
    Object.keys(vd).length ||
    Object.keys(ld).length
  );
  const facts = obj(product?.facts);
  const structureFact = firstText(facts['结构特征'], facts.structure_feature);
  if (anything) {
    out.push('【商品事实真源 — 最高优先级】');
    out.push(
      `第 1 张至商品图末张（共 ${productCount} 张商品图）是新商品的唯一商品事实真源，以商品图为准。以下仅记录从商品图核对出的事实；模板、场景、版式、用户补充和模型推断等其它信息均是对商品图的补充性描述，可补充但不能覆盖商品事实，如与商品图冲突，一律以商品图为准。`,
    );
    const otherFacts = Object.fromEntries(
      Object.entries(facts).filter(([k]) => k !== '结构特征' && k !== 'structure_feature'),
    );
    const factLine = [
      product?.category ? '品类=' + product.category : '',
      firstText(product?.appearance, product?.name_hint)
        ? '外观特征:' + firstText(product?.appearance, product?.name_hint)
        : '',
      product?.material ? '材质/纹理特征:' + product.material : '',
      objectText(otherFacts, factLabel) ? '其它特征:' + objectText(otherFacts, factLabel) : '',
    ]
      .filter(Boolean)
      .join('；');
    if (factLine) out.push(factLine);
  }
  add('结构特征:', structureFact);
  add('页面类型：', firstText(P.type, M.reference_page_type, T.page_type));
  add('新页主题：', firstText(P.goal, M.new_page_theme, T.page_goal));
  add(
    '优化目标：',
    describeOptimizationGoal({
      category: product?.category,
      target: str(P.target_object),
      fallback: firstText(P.optimization_goal, P.effect_upgrade, P.upgrade_goal),
    }),
  );
  add('版式策略：', firstText(P.original_layout_strategy, P.layout_strategy, P.layout, ld.composition_style));
  add(
    '视觉方向：',
    firstText(P.improved_visual_direction, P.visual, P.recommended_visual_direction, P.visual_focus),
  );
  add(
    '光影策略：',
    firstText(P.lighting_strategy, P.light_strategy, P.lighting_application, P.lighting, P.light, S.lighting),
  );
  add(
    '文字主题方向：',
    firstText(P.original_copy_direction, P.new_copy, P.copy, P.recommended_copy_direction),
  );
  add('文案信息密度：', firstText(S.density, ld.information_density, ld.hierarchy_style));
  add('文案分布：', shortSlotText(P));
  add('模板需保留背景/场景/版式：', firstText(P.bg_keep, P.background_keep, P.keep));
  add('模板旧商品区域：', firstText(P.old_product_region, P.prod_area, P.old_product_area));
  add('新商品放置方式：', firstText(P.new_product_pose, P.place, P.new_product_placement));
  add('替换边界：', sanitizeReplaceBoundary(str(P.replace_boundary)));
  add('规避复刻：', str(P.avoid_copying) || (typeof n?.avoid === 'string' ? n.avoid : lt(n?.avoid)));
  const people = list(P.people).map(obj);
  if (people.length > 0) {
    out.push(
      `人物（共 ${people.length} 人，全部复刻，仅分析结果标记冲突/需调整的才调整）：` +
        people.map(personLine).join(' / '),
    );
  }
  const slots = fullSlotText(P);
  if (slots) out.push('可见文案/槽位：' + slots);
  else if (P.remove_empty !== false)
    out.push('可见文案：无新增文字（参考模板本页无文案槽位，禁止添加标题/卖点/标签/说明/参数/装饰字）');
  add(
    '背景/质感：',
    S.background || [str(vd.background_style), str(vd.texture_style)].filter(Boolean).join('；'),
  );
  const design = firstText(S.design, vd.design_style);
  if (design) out.push('设计风格：' + design + (mode === 'replica' ? REPLICA_CONSTRAINT : ''));
  add(
    '参考页色彩（仅供设计方向参考，不可覆盖商品固有色）：',
    S.color || (vd.color_system !== undefined ? JSON.stringify(vd.color_system) : ''),
  );
  return out.join('\n');
}

/** The page's edited text, when it is one the drawing may use as is. */
export function editedPageText(analysis: unknown, pageNo: number, pageCount: number): string {
  const { page } = pageParts(analysis, pageNo, pageCount);
  const t = str(page.__edited_prompt_text);
  return t && !isAnalysisLike(t) ? t : '';
}

/** The instruction of page n shown in the editor and used by the drawing prompt. */
export function buildCurrentPageAnalysisText(
  analysis: unknown,
  pageNo: number,
  pageCount: number,
  productCount: number,
  mode: DetailSetMode,
): string {
  const edited = editedPageText(analysis, pageNo, pageCount);
  if (edited) return edited;
  const { page: P, mapping: M, structure: T } = pageParts(analysis, pageNo, pageCount);
  const lines = [buildPageInstruction(analysis, pageNo, pageCount, productCount, mode)];
  const selling = str(P.selling_point) || lt(P.new_selling_points) || str(M.new_core_selling_point);
  if (selling) lines.push('核心卖点：' + selling);
  if (P.remove_empty) lines.push('空项规则：商品图取不到值的参数/卖点直接删除，不保留空标签');
  const marketing = str(P.marketing) || str(T.marketing_goal);
  if (marketing) lines.push('营销目标：' + marketing);
  return lines.filter(Boolean).join('\n');
}

/** The analysis with page n's edited text (pages added as "Custom" up to n). */
export function setEditedPageText(analysis: unknown, pageNo: number, pageCount: number, text: string): Json {
  const a = obj(analysis);
  const base = Array.isArray(a.pages)
    ? a.pages.map((p) => ({ ...obj(p) }))
    : (normalizeSetAnalysis(a, pageCount)?.pages ?? []).map((p) => ({ ...p }));
  while (base.length < pageNo) base.push({ i: base.length + 1, type: 'Custom' });
  const page = base[pageNo - 1];
  base[pageNo - 1] = { ...page, i: page.i ?? pageNo, __edited_prompt_text: text };
  return { ...a, pages: base };
}
