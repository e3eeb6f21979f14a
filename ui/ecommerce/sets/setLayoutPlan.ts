// Planning of an image set: who the primary model is, who else appears, which layout every position
// uses, and the Chinese prompt blocks that carry these decisions into every position's drawing prompt.
// Pure functions: no storage, network or host calls. The only chance in here is the sports-and-music
// region draw, which comes from an injected source (see `seededRandom`).
import { tableRecords, tableRows, tableSections } from '@kit/textTable';

// ---------------------------------------------------------------------------------------------
// Regions

export type RegionId =
  | 'east_asian'
  | 'south_asian'
  | 'middle_eastern'
  | 'black_african_diaspora'
  | 'european_white'
  | 'latino_hispanic'
  | 'southeast_asian'
  | 'mixed_unspecified'
  | 'no_preference';

export const REGION_LABELS: Record<RegionId, string> = {
  east_asian: '东亚人',
  south_asian: '南亚人',
  middle_eastern: '中东人',
  black_african_diaspora: '黑人/非裔',
  european_white: '欧美白人',
  latino_hispanic: '拉丁/西语裔',
  southeast_asian: '东南亚人',
  mixed_unspecified: '混血',
  no_preference: '无偏好',
};

const REGION_IDS = Object.keys(REGION_LABELS) as RegionId[];

/** A table of a region and its keys a line, as key to region in the order written. */
const regionTable = (text: string): Record<string, RegionId> =>
  Object.fromEntries(
    tableRows(text, 2).flatMap(([region, keys]) => keys.split(' ').map((key) => [key, region as RegionId])),
  );

/** Output-language codes to the region a set defaults to: a region and its codes a line. */
export const LANGUAGE_REGION: Record<string, RegionId> = regionTable(`
  east_asian | zh-CN zh-TW zh ja ja-JP ko ko-KR
  south_asian | hi bn
  middle_eastern | ar ar-SA ar-AE fa fa-IR
  european_white | ru-RU en-US en-GB fr-FR de-DE es-ES it-IT
  southeast_asian | en-SEA id-ID th-TH vi-VN
  latino_hispanic | pt-BR
`);

/** Target-market ids to the region a set defaults to: a region and its markets a line. */
export const MARKET_REGION: Record<string, RegionId> = regionTable(`
  east_asian | cn japan korea
  southeast_asian | sea
  middle_eastern | middle-east
  european_white | north-america europe
  latino_hispanic | latin-america
`);

// ---------------------------------------------------------------------------------------------
// Model identity and cast: types

export type DnaSource = 'user' | 'reference' | 'language_default' | 'none';

export interface DnaAttribute {
  value?: string;
  source: DnaSource;
}

/** One person that the image analysis described in a style reference image. */
export interface ReferencePerson {
  ethnicityOrRegion?: string;
  gender?: string;
  age?: string;
  faceImpression?: string;
  hairstyle?: string;
  bodyPosture?: string;
  temperament?: string;
  style?: string;
  outfit?: string;
  accessories?: string;
  action?: string;
  relationshipToProduct?: string;
}

export interface ModelDnaInput {
  userSupplement?: string;
  referencePerson?: ReferencePerson;
  referencePeople?: ReferencePerson[];
  outputLanguage?: string;
  targetRegion?: string;
  productCategory?: string;
  pageId?: string;
  pageNeedsPerson?: boolean;
  lockIdentity?: boolean;
  /** Uniform source in [0, 1) for the sports-and-music draw; pass `seededRandom(groupId)` so that
   *  every call for one set draws the same primary model. Defaults to `Math.random`. */
  random?: () => number;
}

export interface ModelDna {
  ethnicityRegion: DnaAttribute;
  genderPresentation: DnaAttribute;
  ageBand: DnaAttribute;
  faceProfile: DnaAttribute;
  hairIdentity: DnaAttribute;
  bodyProfile: DnaAttribute;
  visualTemperament: DnaAttribute;
  wardrobeSignature: DnaAttribute;
  accessoriesSignature: DnaAttribute;
  action: DnaAttribute;
  productRelationship: DnaAttribute;
  lockIdentity: boolean;
  hasPrimaryModel: boolean;
  excludedRegions?: RegionId[];
}

export interface SupportingRole {
  role: string;
  relationship: string;
  ethnicityRegion: string;
  genderPresentation: string;
  ageBand: string;
  wardrobeDirection: string;
  action: string;
}

export type CastCount = 1 | 2 | 3 | 'group';
export type CastComposition = 'solo' | 'pair' | 'small_group' | 'crowd';

export interface CastPlan {
  enabled: boolean;
  count: CastCount;
  primary: ModelDna;
  supporting: SupportingRole[];
  composition: CastComposition;
  interaction: string;
  emotionalOutcome: string;
  identityConsistency: 'primary_locked' | 'natural_group';
}

// ---------------------------------------------------------------------------------------------
// Region vocabulary

const NEGATED_CHINESE =
  /(?:不要|禁用|排除|不用|不许|不可|避免|没有|无)(?:了|的)?\s*([\u4e00-\u9fffa-z_-]{1,8}?)(?=人|族|裔|模特|皮肤|面孔|脸|形象|外貌|$|，|。|；|;)/g;
const NEGATED_ENGLISH = /\b(?:no|exclude|forbid|without|avoid|never|not)\s+([a-z_-]{2,15}?)(?=[\s,.;]|$)/g;

// Which region a negated run names. South-East and South Asian come before East Asian, whose bare
// "asian" would otherwise take them.
const EXCLUSION_GROUPS: [RegionId, (run: string) => boolean][] = [
  ['southeast_asian', (r) => /东南亚|越南|泰国|印尼|菲律宾|马来|southeast[\s_-]?asian/.test(r)],
  ['south_asian', (r) => /南亚|印度|巴基斯坦|孟加拉|south[\s_-]?asian|indian/.test(r)],
  [
    'east_asian',
    (r) => /东亚|中国|日本|韩国|华人|华裔|亚洲人|east[\s_-]?asian|chinese|japanese|korean|asian/.test(r),
  ],
  ['middle_eastern', (r) => /中东|阿拉伯|伊朗|土耳其|middle[\s_-]?eastern|arab/.test(r)],
  [
    'black_african_diaspora',
    (r) => r === '黑' || /黑人|非裔|非洲人|黑色|黑皮肤|黑面孔|黑肤|black|african|afro/.test(r),
  ],
  [
    'european_white',
    (r) =>
      r === '白' ||
      /白人|欧美|欧洲人|高加索|金发碧眼|欧裔|白皮肤|白肤|white|european|caucasian|western/.test(r),
  ],
  ['latino_hispanic', (r) => /拉丁|西语裔|拉美|墨西哥|巴西人|阿根廷|latino|hispanic/.test(r)],
];

// What a text asks for, first test wins. "southeast_asian" written with an underscore is also taken
// here, so that it never reaches the East Asian test through its "east_asian" tail.
const REGION_TESTS: [RegionId, RegExp][] = [
  ['southeast_asian', /东南亚|southeast[\s_]*asian/],
  ['east_asian', /东亚|中国|日本|韩国|east\s*asian|chinese|japanese|korean|east_asian/],
  ['south_asian', /南亚|印度|巴基斯坦|孟加拉|south\s*asian|indian/],
  ['middle_eastern', /中东|阿拉伯|伊朗|土耳其|middle\s*eastern|arab/],
  ['black_african_diaspora', /非洲黑人|黑人|black\s*african|african\s*diaspora/],
  ['european_white', /欧美白人|白人|欧洲|欧洲白人|european\s*white|white/],
  ['latino_hispanic', /拉丁|西语裔|拉美|latino|hispanic/],
  ['mixed_unspecified', /混血|mixed/],
  ['no_preference', /无偏好|不限|不指定|no\s*preference|任意/],
];

interface NegatedPhrase {
  index: number;
  length: number;
  run: string;
}

function negatedPhrases(lowered: string): NegatedPhrase[] {
  const found: NegatedPhrase[] = [];
  for (const pattern of [NEGATED_CHINESE, NEGATED_ENGLISH]) {
    for (const m of lowered.matchAll(pattern)) {
      found.push({ index: m.index, length: m[0].length, run: m[1] });
    }
  }
  return found.sort((a, b) => a.index - b.index);
}

/** The regions a text excludes ("不要东南亚人", "no white"), each once, in the order found. */
export function extractExcludedRegions(text: string): RegionId[] {
  const regions: RegionId[] = [];
  for (const phrase of negatedPhrases((text ?? '').toLowerCase())) {
    const group = EXCLUSION_GROUPS.find(([, test]) => test(phrase.run));
    if (group && !regions.includes(group[0])) regions.push(group[0]);
  }
  return regions;
}

/** The region a text asks for, with every negated phrase left out first; undefined when none. */
export function detectRegion(text: string): RegionId | undefined {
  let lowered = (text ?? '').toLowerCase();
  for (const phrase of negatedPhrases(lowered).reverse()) {
    lowered = lowered.slice(0, phrase.index) + ' ' + lowered.slice(phrase.index + phrase.length);
  }
  return REGION_TESTS.find(([, test]) => test.test(lowered))?.[0];
}

/** A region given as text: one of the ids as it is, anything else through region detection. */
export function normalizeRegion(value: string | undefined): RegionId | undefined {
  const text = (value ?? '').trim().toLowerCase();
  if (!text) return undefined;
  if ((REGION_IDS as string[]).includes(text)) return text as RegionId;
  return detectRegion(text);
}

// ---------------------------------------------------------------------------------------------
// Model identity

interface ParsedSupplement {
  ethnicityRegion?: RegionId;
  excludedRegions?: RegionId[];
  genderPresentation?: string;
  ageBand?: string;
  hairIdentity?: string;
  faceProfile?: string;
  bodyProfile?: string;
  wardrobeSignature?: string;
  visualTemperament?: string;
}

const SEP = String.raw`\s*[=:：]?\s*`;
const VALUE = '([^，,；;。\\r\\n]+)';
const WARDROBE_VALUE = '([^。；;\\r\\n]+)';
// Latin labels only count as whole words, so "image：…" is not read as an age.
const label = (...names: string[]) =>
  `(?:${names.map((name) => (/^[a-z]/.test(name) ? `(?<![a-z])${name}` : name)).join('|')})`;

const FIELD_PATTERNS: Record<
  Exclude<keyof ParsedSupplement, 'ethnicityRegion' | 'excludedRegions'>,
  RegExp[]
> = {
  genderPresentation: [
    new RegExp(
      `${label('性别呈现', '性别', 'gender')}${SEP}(女性|男性|女|男|中性|female|male|androgynous)`,
      'i',
    ),
    /(女性|女生|女模特|男性|男生|男模特|中性)/,
  ],
  ageBand: [
    new RegExp(`${label('年龄段', '年龄', 'age')}${SEP}${VALUE}`, 'i'),
    /(\d{2}\s*岁)/,
    /(儿童|少年|青年|成年|中年|熟龄|老年)/,
  ],
  hairIdentity: [new RegExp(`${label('发型', '头发', 'hairstyle', 'hair')}${SEP}${VALUE}`, 'i')],
  faceProfile: [new RegExp(`${label('脸部', '面部', '五官', '样貌', 'face')}${SEP}${VALUE}`, 'i')],
  bodyProfile: [new RegExp(`${label('体态', '身形', 'body')}${SEP}${VALUE}`, 'i')],
  wardrobeSignature: [
    new RegExp(`${label('服饰', '穿着', '穿搭', 'outfit', 'wardrobe')}${SEP}${WARDROBE_VALUE}`, 'i'),
  ],
  visualTemperament: [new RegExp(`${label('风格气质', '气质', 'temperament')}${SEP}${VALUE}`, 'i')],
};

function parseSupplement(raw: string | undefined): ParsedSupplement {
  const text = (raw ?? '').trim();
  const parsed: ParsedSupplement = {};
  if (!text) return parsed;
  const region = detectRegion(text);
  if (region) parsed.ethnicityRegion = region;
  const excluded = extractExcludedRegions(text);
  if (excluded.length) parsed.excludedRegions = excluded;
  for (const [field, patterns] of Object.entries(FIELD_PATTERNS) as [
    keyof typeof FIELD_PATTERNS,
    RegExp[],
  ][]) {
    for (const pattern of patterns) {
      const value = pattern.exec(text)?.[1]?.trim();
      if (value) {
        parsed[field] = value;
        break;
      }
    }
  }
  return parsed;
}

const SPORTS_AND_MUSIC_WORDS = [
  '音乐', '运动', '体育', '舞蹈', '健身', '瑜伽', '球', '乐器', '跑', '健', '体操', '健美', '吉他', '钢琴', '鼓',
  '琴', '唱歌', '演唱', '篮', '足', '排', '网', '羽毛', '乒', '乒乓', '跑步', '徒步', '攀岩', '滑雪', '冲浪', '滑板',
  'sport', 'sports', 'fitness', 'music', 'dance', 'yoga', 'gym', 'ball', 'football', 'basketball', 'running',
  'athlete', 'volleyball', 'tennis', 'baseball', 'swimming', 'musician', 'guitar', 'piano', 'drum', 'singing',
  'singer', 'hiphop', 'rapper',
]; // prettier-ignore

const PERSON_PAGE_WORDS = [
  'scene',
  'use_case',
  'selling_detail',
  'effect',
  'hero',
  'brand_kv',
  'poster_scene',
  'poster_social',
  'poster_creative',
];
const CAST_PAGE_WORDS = PERSON_PAGE_WORDS.filter((word) => word !== 'brand_kv');
const MULTI_PERSON = /多人|群像|人群|两位|二人|两人|三位|三人|2人|3人|two\s+people|three\s+people/i;

const containsAny = (text: string, words: string[]) => words.some((word) => text.includes(word));
const isPresent = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';
const isPersonPage = (pageId: string) => containsAny(pageId.toLowerCase(), PERSON_PAGE_WORDS);

function hasAnyField(person: ReferencePerson | undefined | null): boolean {
  return !!person && typeof person === 'object' && Object.values(person).some(isPresent);
}

/** The region a set defaults to by language or market, before exclusions and the sports-and-music draw. */
function defaultRegion(input: ModelDnaInput): RegionId {
  const language = (input.outputLanguage ?? '').trim();
  const market = (input.targetRegion ?? '').trim();
  if (Object.hasOwn(LANGUAGE_REGION, language)) return LANGUAGE_REGION[language];
  if (Object.hasOwn(MARKET_REGION, market)) return MARKET_REGION[market];
  return 'no_preference';
}

function candidateRegion(input: ModelDnaInput, excluded: RegionId[]): RegionId {
  const fallback = defaultRegion(input);
  let candidate = fallback;
  const category = (input.productCategory ?? '').toLowerCase();
  if (fallback === 'european_white' && containsAny(category, SPORTS_AND_MUSIC_WORDS)) {
    const draw = (input.random ?? Math.random)();
    if (draw < 0.3) candidate = 'black_african_diaspora';
  }
  if (!excluded.includes(candidate)) return candidate;
  if (!excluded.includes(fallback)) return fallback;
  return 'no_preference';
}

function attribute(...choices: [DnaSource, string | undefined][]): DnaAttribute {
  for (const [source, value] of choices) {
    if (isPresent(value)) return { value, source };
  }
  return { source: 'none' };
}

/** Who the primary model of a set is: the user's text first, then the reference person, then a
 *  low-priority default from the output language or target market. */
export function resolveModelDna(input: ModelDnaInput = {}): ModelDna {
  const parsed = parseSupplement(input.userSupplement);
  const person: ReferencePerson =
    input.referencePerson && typeof input.referencePerson === 'object' ? input.referencePerson : {};
  const excluded = parsed.excludedRegions ?? [];
  const candidate = candidateRegion(input, excluded);

  const needsPerson = input.pageNeedsPerson ?? isPersonPage(input.pageId ?? '');
  const personCues =
    Object.keys(parsed).length > 0 || hasAnyField(person) || MULTI_PERSON.test(input.userSupplement ?? '');
  const hasPrimaryModel = needsPerson && (personCues || candidate !== 'no_preference');

  const dna: ModelDna = {
    ethnicityRegion: attribute(
      ['user', parsed.ethnicityRegion],
      ['reference', normalizeRegion(person.ethnicityOrRegion)],
      ['language_default', hasPrimaryModel ? candidate : undefined],
    ),
    genderPresentation: attribute(['user', parsed.genderPresentation], ['reference', person.gender]),
    ageBand: attribute(['user', parsed.ageBand], ['reference', person.age]),
    faceProfile: attribute(['user', parsed.faceProfile], ['reference', person.faceImpression]),
    hairIdentity: attribute(['user', parsed.hairIdentity], ['reference', person.hairstyle]),
    bodyProfile: attribute(['user', parsed.bodyProfile], ['reference', person.bodyPosture]),
    visualTemperament: attribute(
      ['user', parsed.visualTemperament],
      ['reference', isPresent(person.temperament) ? person.temperament : person.style],
    ),
    wardrobeSignature: attribute(['user', parsed.wardrobeSignature], ['reference', person.outfit]),
    accessoriesSignature: attribute(['reference', person.accessories]),
    action: attribute(['reference', person.action]),
    productRelationship: attribute(['reference', person.relationshipToProduct]),
    lockIdentity: input.lockIdentity ?? true,
    hasPrimaryModel,
  };
  if (excluded.length) dna.excludedRegions = excluded;
  return dna;
}

const formatAttribute = (a: DnaAttribute) => (isPresent(a.value) ? `${a.value}（${a.source}）` : '');

const NO_PERSON_RULE =
  '【人物规则】本页不因套图一致性要求而强制新增人物；如使用手部或局部人物，也不得与已确定的人物 DNA 冲突。';

/** The identity block of a person page; a one-line rule for pages without a primary model. */
export function renderModelDnaBlock(dna: ModelDna, pageId = ''): string {
  if (!dna.hasPrimaryModel || !isPersonPage(pageId)) return NO_PERSON_RULE;
  const lines = ['【主模特 DNA - 必须遵守】'];
  const rows: [string, DnaAttribute][] = [
    ['人种/区域：', dna.ethnicityRegion],
    ['性别呈现：', dna.genderPresentation],
    ['年龄段：', dna.ageBand],
    ['脸部/样貌印象：', dna.faceProfile],
    ['发型：', dna.hairIdentity],
    ['体态：', dna.bodyProfile],
    ['气质：', dna.visualTemperament],
  ];
  for (const [title, value] of rows) {
    const text = formatAttribute(value);
    if (text) lines.push(title + text);
  }
  const signature = [
    formatAttribute(dna.wardrobeSignature),
    formatAttribute(dna.accessoriesSignature),
  ].filter(Boolean);
  if (signature.length) lines.push('造型签名：' + signature.join('；'));
  if (dna.excludedRegions?.length) {
    const labels = dna.excludedRegions.map((id) => REGION_LABELS[id] ?? id);
    lines.push('禁止人种：' + labels.join('、') + '（这些形象在所有图中均不得出现）');
  }
  lines.push('来源优先级：用户显式要求 > 参考图补全 > 语言/市场低优先级候选。');
  lines.push(
    dna.lockIdentity ? '本套图锁定同一主模特身份。' : '本页允许重新选角，但单张图内人物身份必须自洽。',
  );
  lines.push('不可随页面改变：已确定的人种/区域、性别呈现、年龄段、脸部与肤色印象、发型、体态、核心气质。');
  lines.push('允许随页面变化：姿势、动作、表情、拍摄角度、场景、道具和商品互动关系。');
  const page = pageId.toLowerCase();
  if (page.startsWith('effect') || page === 'use_case') {
    lines.push('本页按真实消费者呈现，不得随机更换主模特身份 DNA。');
  }
  return lines.join('\n');
}

// ---------------------------------------------------------------------------------------------
// Cast

const COMPOSITION: Record<string, CastComposition> = {
  1: 'solo',
  2: 'pair',
  3: 'small_group',
  group: 'crowd',
};
const COMPOSITION_LABELS: Record<CastComposition, string> = {
  solo: '单人',
  pair: '成对',
  small_group: '小群',
  crowd: '人群',
};

function castCount(text: string, referenceCount: number): CastCount {
  if (/群像|人群|crowd|多人/i.test(text)) return 'group';
  if (/三位|三人|3人|three\s+people/i.test(text)) return 3;
  if (/两位|二人|两人|2人|two\s+people/i.test(text)) return 2;
  if (referenceCount > 2) return 'group';
  return referenceCount === 2 ? 2 : 1;
}

const asText = (value: unknown) => (typeof value === 'string' ? value : '');

/** How many people a set shows, in which composition, with which supporting roles. */
export function planCast(input: ModelDnaInput = {}): CastPlan {
  const people = (Array.isArray(input.referencePeople) ? input.referencePeople : []).filter(hasAnyField);
  const primaryPerson = hasAnyField(input.referencePerson) ? input.referencePerson : people[0];
  const primary = resolveModelDna({ ...input, referencePerson: primaryPerson });
  const supplement = (input.userSupplement ?? '').trim();

  const count = castCount(supplement, people.length);
  const enabled =
    primary.hasPrimaryModel &&
    (MULTI_PERSON.test(supplement) ||
      people.length > 1 ||
      /selling_detail|use_case|scene/i.test(input.pageId ?? ''));
  const supportingCount = count === 'group' ? people.length : count - 1;
  const supporting = people.slice(1, 1 + supportingCount).map((person, index): SupportingRole => ({
    role: index === 0 ? '陪伴者/共同使用者' : '场景配角',
    relationship: isPresent(person.relationshipToProduct)
      ? person.relationshipToProduct
      : '与主模特共同参与当前情境',
    ethnicityRegion: asText(person.ethnicityOrRegion),
    genderPresentation: asText(person.gender),
    ageBand: asText(person.age),
    wardrobeDirection: asText(person.outfit),
    action: asText(person.action),
  }));

  return {
    enabled,
    count,
    primary,
    supporting,
    composition: COMPOSITION[count],
    interaction: /分享|朋友|家人|情侣|伴侣|共同|share|friends|family|couple/i.test(supplement)
      ? '多人共同分享或共同使用商品'
      : '人物与商品建立一个清晰的主互动关系',
    emotionalOutcome: /热闹|开心|满足|沉醉|唯美|分享|愉悦|开心满足|joy|happy|celebration/i.test(supplement)
      ? supplement
      : '由商品场景选择一个可信的典型消费情绪',
    identityConsistency: count === 1 ? 'primary_locked' : 'natural_group',
  };
}

const headcount = (count: CastCount) => (count === 'group' ? '小群像/人群' : `${count}人`);

function castPageLine(pageId: string): string {
  if (pageId === 'selling_detail') return '人物只辅助最强视觉冲击，商品轮廓、色彩和视觉记忆点优先。';
  if (pageId === 'use_case' || /^scene\d+$/.test(pageId)) {
    return '人物/群像是主叙事，必须只有一个共同互动和一个情绪结果。';
  }
  if (pageId === 'effect1' || pageId === 'effect2')
    return '人物为效果展示服务，商品与人物的对比/配合是核心。';
  return '人物只服务当前页面唯一任务。';
}

/** The cast block of one page; the identity block alone for a single model without supporting roles. */
export function renderCastBlock(cast: CastPlan, pageId = ''): string {
  const page = pageId.toLowerCase();
  if (!cast.enabled || !containsAny(page, CAST_PAGE_WORDS)) {
    return '【人物/群像策略】本页不强制新增人物；如使用手部或局部人物，也不得与已确定的人物 DNA 冲突。';
  }
  if (cast.count === 1 && cast.supporting.length === 0) return renderModelDnaBlock(cast.primary, pageId);
  const lines = [
    '【人物/群像策略 - 必须遵守】',
    `人数：${headcount(cast.count)}；构图：${cast.composition}`,
    renderModelDnaBlock(cast.primary, pageId),
  ];
  if (cast.supporting.length) {
    cast.supporting.forEach((role, index) => {
      const parts = [
        role.role,
        role.relationship,
        role.genderPresentation,
        role.ageBand,
        role.wardrobeDirection,
        role.action,
      ];
      lines.push(`${index + 2}号配角：` + parts.filter(isPresent).join('，'));
    });
  } else {
    lines.push('配角：如无明确群像要求，不额外添加配角。');
  }
  lines.push('互动关系：' + cast.interaction);
  lines.push('情绪结果：' + cast.emotionalOutcome);
  lines.push(castPageLine(page));
  lines.push(
    '所有人物必须共享一个清晰的互动关系，不生成互不相关的多人拼贴；不得把参考图多个人物的脸、发型或服饰拼成一个人；主模特身份不可随机更换，配角不得抢占商品或主模特焦点。',
  );
  return lines.join('\n');
}

/** One line for the cast card; empty without an enabled cast. */
export function summarizeCast(cast: CastPlan | null | undefined): string {
  if (!cast || !cast.enabled) return '';
  const parts = [
    `人数：${headcount(cast.count)}（${COMPOSITION_LABELS[cast.composition] ?? cast.composition}）`,
  ];
  if (isPresent(cast.interaction)) parts.push(cast.interaction);
  if (isPresent(cast.emotionalOutcome)) parts.push(cast.emotionalOutcome);
  if (cast.supporting.length) {
    const roles = cast.supporting.map((r) =>
      [r.role, r.genderPresentation, r.ageBand, r.wardrobeDirection].filter(isPresent).join('/'),
    );
    parts.push(`配角 ${cast.supporting.length} 位：` + roles.join('；'));
  }
  return parts.join(' · ');
}

// ---------------------------------------------------------------------------------------------
// Seeded choice

/** 32-bit FNV-1a over the UTF-16 code units of a text. */
export function fnv1a32(value: string): number {
  let hash = 2166136261;
  for (let i = 0; i < value.length; i++) {
    hash = Math.imul(hash ^ value.charCodeAt(i), 16777619) >>> 0;
  }
  return hash >>> 0;
}

export function seededIndex(key: string, count: number): number {
  return count > 0 ? fnv1a32(key) % count : 0;
}

/** A uniform source in [0, 1) that always yields the same sequence for one seed (a set's group id). */
export function seededRandom(seed: string): () => number {
  let state = fnv1a32(seed);
  return () => {
    // mulberry32
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// ---------------------------------------------------------------------------------------------
// Layouts

export type LayoutFamily =
  | 'hero-inset'
  | 'circle-cluster'
  | 'split-evidence'
  | 'grid-evidence'
  | 'exploded'
  | 'magnifier'
  | 'sequence'
  | 'axis-info'
  | 'catalog-flatlay'
  | 'modular-evidence'
  | 'value-ladder';

export interface LayoutPolicy {
  managed: boolean;
  families: LayoutFamily[];
  defaultFamily: LayoutFamily;
  maxInsetCount: number;
  allowFullProduct: boolean;
  forbiddenFamilies?: LayoutFamily[];
}

const policy = (
  families: LayoutFamily[],
  maxInsetCount: number,
  allowFullProduct: boolean,
  forbiddenFamilies?: LayoutFamily[],
): LayoutPolicy => ({
  managed: true,
  families,
  defaultFamily: families[0],
  maxInsetCount,
  allowFullProduct,
  ...(forbiddenFamilies ? { forbiddenFamilies } : {}),
});

/** The positions whose layout the set plans, a line each: id, families (the first the default), most insets,
 *  whether the whole product may show (full / no-full) and families forbidden; every other id is unmanaged. */
export const LAYOUT_POLICIES: Record<string, LayoutPolicy> = Object.fromEntries(
  tableRows(
    `
  overview | modular-evidence | 5 | full
  core | hero-inset split-evidence | 2 | full
  design | hero-inset circle-cluster split-evidence magnifier | 4 | full
  material_craft | split-evidence hero-inset circle-cluster grid-evidence | 4 | full
  deconstruct | split-evidence grid-evidence circle-cluster | 4 | no-full | exploded
  detail | exploded grid-evidence magnifier circle-cluster | 5 | no-full
  value | value-ladder modular-evidence split-evidence | 4 | full
  compare | split-evidence modular-evidence | 2 | full
  trust | modular-evidence split-evidence | 5 | no-full
  params | axis-info | 0 | full
  instructions | sequence | 0 | no-full
  package | catalog-flatlay | 0 | full
  after_sale | modular-evidence | 5 | no-full
  brand_kv | hero-inset split-evidence | 2 | full
  comparison | split-evidence grid-evidence | 2 | no-full
  function | exploded sequence magnifier | 4 | no-full
  combo | catalog-flatlay exploded split-evidence | 3 | full
  hot_ctr | hero-inset split-evidence | 1 | full
  poster_material | hero-inset split-evidence | 1 | no-full
  poster_params | axis-info | 0 | full
  poster_promo | hero-inset split-evidence | 1 | full
`,
    5,
  ).map(([id, families, maxInsetCount, full, forbidden]) => [
    id,
    policy(
      families.split(' ') as LayoutFamily[],
      Number(maxInsetCount),
      full === 'full',
      forbidden ? (forbidden.split(' ') as LayoutFamily[]) : undefined,
    ),
  ]),
);

export interface LayoutVariant {
  id: string;
  family: LayoutFamily;
  mainRegion: string;
  readingDirection: string;
  productScale: string;
  insetShape: string;
  insetCount: number;
  hierarchy: string;
  annotation: string;
  productFacing: string;
}

/** The fields of a layout variant's row, after its family. */
const VARIANT_FIELDS = [
  'id',
  'mainRegion',
  'readingDirection',
  'productScale',
  'insetShape',
  'insetCount',
  'hierarchy',
  'annotation',
  'productFacing',
] as const;

/** Every layout variant, grouped by family; within a family the order decides the seeded pick. */
export const LAYOUT_VARIANTS: LayoutVariant[] = tableSections(`
# hero-inset
  hero-left-right-insets | left | ltr | large | magnifier | 2 | one-main | numbered-lines | right
  hero-right-left-insets | right | rtl | large | rounded-card | 1 | two-level | labels | left
  hero-top-bottom-strip | top | top-down | full | square | 3 | one-main | bottom-strip | front
# circle-cluster
  circle-left-main-right-stack | left | ltr | large | circle | 3 | two-level | labels | right
  circle-right-main-left-stack | right | rtl | medium | circle | 2 | one-main | numbered-lines | left
  circle-diagonal-two-large | center | diagonal | partial | circle | 2 | two-level | labels | three-quarter
  circle-top-main-bottom-strip | top | top-down | large | circle | 4 | equal | bottom-strip | front
# split-evidence
  split-left-main-right-proof | left | ltr | medium | square | 2 | two-level | numbered-lines | right
  split-right-main-left-proof | right | rtl | large | rounded-card | 2 | one-main | labels | left
  split-top-main-bottom-proof | top | top-down | large | freeform | 1 | one-main | bottom-strip | front
# grid-evidence
  grid-unequal-left-heavy | left | ltr | partial | square | 4 | two-level | numbered-lines | detail
  grid-top-heavy | top | top-down | detail-only | rounded-card | 3 | equal | labels | detail
# exploded
  exploded-horizontal | center | ltr | partial | none | 0 | equal | numbered-lines | three-quarter
  exploded-vertical | center | top-down | partial | none | 0 | equal | labels | front
# magnifier
  magnifier-left | left | ltr | medium | magnifier | 2 | one-main | numbered-lines | right
  magnifier-right | right | rtl | medium | magnifier | 1 | one-main | labels | left
# sequence
  sequence-horizontal | center | ltr | partial | rounded-card | 0 | equal | step-cards | front
  sequence-vertical | center | top-down | partial | square | 0 | equal | step-cards | front
# axis-info
  axis-left-product-right | left | ltr | large | none | 0 | one-main | labels | front
  axis-top-product-bottom | top | top-down | large | none | 0 | one-main | labels | three-quarter
# catalog-flatlay
  catalog-horizontal | left | ltr | medium | rounded-card | 0 | one-main | labels | top-down
  catalog-grouped-top-bottom | top | top-down | medium | square | 0 | two-level | labels | top-down
# modular-evidence
  modules-asymmetric | left | ltr | medium | rounded-card | 3 | two-level | labels | front
  modules-stacked | right | rtl | partial | square | 4 | equal | labels | three-quarter
# value-ladder
  value-vertical-ladder | left | top-down | medium | none | 0 | two-level | labels | front
  value-horizontal-steps | top | ltr | partial | rounded-card | 0 | equal | step-cards | three-quarter
`).flatMap(({ head: [family], body }) =>
  tableRecords(VARIANT_FIELDS, body).map(({ id, ...row }) => ({
    id,
    family: family as LayoutFamily,
    ...row,
    insetCount: Number(row.insetCount),
  })),
);

export interface LayoutAssignment extends LayoutVariant {
  managed: boolean;
  positionId: string;
  avoidFamilies: LayoutFamily[];
  signature: string;
}

/** Position id to its assignment, in the order of the position ids given. */
export type LayoutPlan = Map<string, LayoutAssignment>;

function unmanagedAssignment(positionId: string): LayoutAssignment {
  return {
    managed: false,
    positionId,
    id: 'unmanaged',
    family: 'hero-inset',
    mainRegion: 'center',
    readingDirection: 'ltr',
    productScale: 'full',
    insetShape: 'none',
    insetCount: 0,
    hierarchy: 'one-main',
    annotation: 'none',
    productFacing: 'front',
    avoidFamilies: [],
    signature: 'unmanaged',
  };
}

const variantSignature = (v: LayoutVariant) =>
  [v.family, ...VARIANT_FIELDS.slice(1).map((field) => v[field])].join('|');

/** A layout for every position of a set: seeded by group, preset, position and variation, so the same
 *  set always gets the same layouts, while neighbouring positions avoid repeating a layout family. */
export function planSetLayouts(
  positionIds: string[],
  presetId: string,
  groupId: string,
  variation = 0,
): LayoutPlan {
  const plan: LayoutPlan = new Map();
  const usedFamilies: LayoutFamily[] = [];
  const usedSignatures = new Set<string>();
  for (const positionId of positionIds) {
    const rule = Object.hasOwn(LAYOUT_POLICIES, positionId) ? LAYOUT_POLICIES[positionId] : undefined;
    if (!rule?.managed) {
      plan.set(positionId, unmanagedAssignment(positionId));
      continue;
    }
    const key = (what: string) => [groupId, presetId, positionId, variation, what].join(':');

    const fresh = rule.families.filter((family) => !usedFamilies.includes(family));
    const candidates = fresh.length ? fresh : rule.families;
    const family = candidates[seededIndex(key('family'), candidates.length)];

    let variants = LAYOUT_VARIANTS.filter(
      (v) =>
        v.family === family &&
        v.insetCount <= rule.maxInsetCount &&
        !(rule.forbiddenFamilies ?? []).includes(v.family),
    );
    if (!variants.length) variants = LAYOUT_VARIANTS.filter((v) => v.family === rule.defaultFamily);

    let variant = variants[seededIndex(key('variant'), variants.length)];
    if (usedSignatures.has(variantSignature(variant)) && variants.length > 1) {
      variant = variants.find((v) => !usedSignatures.has(variantSignature(v))) ?? variant;
    }

    const signature = variantSignature(variant);
    const lowered =
      !rule.allowFullProduct && (variant.productScale === 'full' || variant.productScale === 'large');
    plan.set(positionId, {
      ...variant,
      productScale: lowered ? 'partial' : variant.productScale,
      managed: true,
      positionId,
      avoidFamilies: usedFamilies.slice(-2),
      signature,
    });
    usedFamilies.push(variant.family);
    usedSignatures.add(signature);
  }
  return plan;
}

/** The layout block of one position; empty for an unmanaged or missing assignment. */
export function renderLayoutBlock(
  assignment: LayoutAssignment | null | undefined,
  previous?: LayoutAssignment | null,
): string {
  if (!assignment || !assignment.managed) return '';
  const avoid = [...assignment.avoidFamilies];
  // An unmanaged neighbour has no layout family of its own to stay clear of.
  if (previous?.managed) avoid.push(previous.family);
  const families = [...new Set(avoid)];
  const avoidText = families.length ? families.join('、') : '不要与相邻说明页重复';
  return [
    '【本套图布局执行方案】',
    '布局族：' + assignment.family,
    '布局变体：' + assignment.id,
    '主区域：' + assignment.mainRegion,
    '阅读方向：' + assignment.readingDirection,
    '商品展示级别：' + assignment.productScale,
    '副图形状：' + assignment.insetShape,
    '副图数量：' + assignment.insetCount,
    '主次层级：' + assignment.hierarchy,
    '标注方式：' + assignment.annotation,
    '商品朝向：' + assignment.productFacing,
    '套图避让：不要复用' + avoidText + '布局族；保持商品真实结构、比例、颜色、材质、Logo和原有文字不变。',
  ].join('\n');
}

// ---------------------------------------------------------------------------------------------
// Paths

function normalizePath(value: string | null | undefined): string {
  return (value ?? '').replace(/\\+/g, '/').replace(/\/+/g, '/').replace(/\/+$/, '');
}

/** The part of a path below a root ("" when the path is the root or lies outside it). */
export function relativeSubPath(path: string | null | undefined, root: string | null | undefined): string {
  const p = normalizePath(path);
  const r = normalizePath(root);
  if (!p || !r || p === r || !p.startsWith(r + '/')) return '';
  return p.slice(r.length + 1);
}

/** The people block of a page's prompt: the cast's when there is a cast, else the model identity's, else none. */
export function peopleBlock(
  cast: CastPlan | null | undefined,
  dna: ModelDna | null | undefined,
  pageId: string,
) {
  return cast ? renderCastBlock(cast, pageId) : dna ? renderModelDnaBlock(dna, pageId) : '';
}
