import { describe, expect, it } from 'vitest';
import { TWO_AGES_BY_THREE } from './testAgeLabels';
import {
  ALL_AGES,
  CHILD_SAFETY_LINE,
  DEFAULT_FORM,
  IDENTITY_KEEP_LINE,
  applyRecommendation,
  buildEntries,
  buildModelPersonPrompt,
  generationBlocker,
  negativePrompt,
  recommendModelDefaults,
  resultAddress,
  storedTasks,
  type ModelPersonForm,
} from './modelPerson';

const form = (patch: Partial<ModelPersonForm> = {}): ModelPersonForm => ({ ...DEFAULT_FORM, ...patch });

describe('recommendations', () => {
  it.each([
    [
      'female',
      'korea',
      {
        hairLength: 'long',
        hairStyle: 'wavy',
        temperaments: ['luxury', 'elegant'],
        faceFeatures: ['oval', 'long_lashes'],
        body: 'tall',
        commercialStyle: 'zara',
      },
    ],
    [
      'male',
      'western',
      {
        faceFeatures: ['oval', 'cheekbones', 'thick_brows', 'square'],
        identities: ['fashion', 'professional'],
        region: 'western',
        hairLength: 'short',
      },
    ],
    [
      'auto',
      'auto',
      { region: 'east_asia', temperaments: ['friendly'], hairLength: 'auto', body: 'standard' },
    ],
  ])('%s in %s', (gender, market, expected) =>
    expect(recommendModelDefaults(gender, market)).toMatchObject(expected),
  );

  it('keeps a field set by hand when the market changes; "重置" (nothing touched) overwrites it', () => {
    const touched = form({ skin: 'dark', recommendationTouched: { skin: true } });
    expect(applyRecommendation(touched, recommendModelDefaults('female', 'japan')).skin).toBe('dark');
    const reset = { ...touched, recommendationTouched: {} };
    expect(applyRecommendation(reset, recommendModelDefaults('female', 'japan')).skin).toBe('fair');
  });
});

describe('prompt of an age group', () => {
  it('reads the default form as this text', () => {
    expect(buildModelPersonPrompt(form(), 'young_adult', 0).split('\n')).toEqual([
      '生成一位原创电商商业模特。',
      '性别： 女性时尚电商模特',
      '年龄： 青年，18-25岁',
      '市场： 根据目标市场自动匹配商业造型',
      '地区： 东亚外貌特征',
      '肤色： 自然肤色',
      '身材： 健康标准身材',
      '面部特征： 鹅蛋脸',
      '发型发长： 自然且匹配商品的发长, 自然且匹配商品的发型',
      '气质： 亲和、容易接近',
      '身份定位： 时尚达人',
      '表情： 自信表情',
      '姿态： 自然站立',
      '镜头与构图： 全身构图, 平视机位, 85mm人像镜头, 自然景深',
      '灯光： 专业商业布光',
      '摄影风格： 电商目录摄影',
      '商业风格： 高级电商广告摄影',
      '生成一个完全原创的新人物；不要像任何已有真实个体。',
      '专业电商时尚摄影，自然皮肤质感，真实面部结构，真实可信的光影，高质量商业广告质感，干净背景，适合电商营销使用。',
      '自然光影，干净高级背景，适合电商详情页和主图延展使用。',
    ]);
  });

  it('keeps a labelled line with an empty fragment, names natural features without any, adds no empty extra', () => {
    const lines = buildModelPersonPrompt(
      form({ gender: 'robot', faceFeatures: [], extraPrompt: '  ' }),
      'senior',
      0,
    ).split('\n');
    expect(lines).toContain('性别： ');
    expect(lines).toContain('面部特征： 自然真实的面部特征');
    expect(lines.at(-1)).toMatch(/^专业电商时尚摄影/);
  });

  it('adds the child-safety line for a teenager only', () => {
    expect(buildModelPersonPrompt(form(), 'teenager', 0)).toContain(CHILD_SAFETY_LINE);
    expect(buildModelPersonPrompt(form(), 'young_adult', 0)).not.toContain(CHILD_SAFETY_LINE);
  });

  it('keeps the person in mode identity with a reference: both lines and its negative prompt', () => {
    const text = buildModelPersonPrompt(form({ referenceMode: 'identity' }), 'young_adult', 1);
    expect(text).toContain('将第一张上传的模特照片作为主要垫图参考');
    expect(text).toContain(IDENTITY_KEEP_LINE);
    expect(negativePrompt('identity')).toContain('身份改变');
    expect(negativePrompt('attributes')).toContain('复制参考人物身份');
  });
});

describe('generation', () => {
  it('makes six entries for two ages × 3, labelled 青年-1 … 轻熟-3', () => {
    const entries = buildEntries(form({ perAgeCount: 3 }), 0);
    expect(entries.map((e) => e.ageLabel)).toEqual(TWO_AGES_BY_THREE);
    expect(new Set(entries.map((e) => e.id)).size).toBe(6);
    expect(buildEntries(form(), 0).map((e) => e.ageLabel)).toEqual(['青年', '轻熟']);
  });

  it.each([
    [{ selectedAges: [] }, 'm', 0, '请至少选择一个年龄段'],
    [{ selectedAges: ALL_AGES, perAgeCount: 2 }, 'm', 0, '单次最多生成 12 张，请减少年龄段或数量'],
    [{}, undefined, 0, '请先选择绘图模型'],
    [{ referenceMode: 'identity' }, 'm', 0, '形象保持模式需要先上传模特参考图'],
    [{ referenceMode: 'identity' }, 'm', 1, null],
  ])('blocks %j (model %s, %i references): %s', (patch, model, refs, text) =>
    expect(generationBlocker(form(patch as Partial<ModelPersonForm>), model, refs)).toBe(text),
  );

  it('takes the first image URL, else the first Base64 image as a data URL, else nothing', () => {
    expect(resultAddress({ imageUrls: ['', 'https://x/1.png'] })).toBe('https://x/1.png');
    expect(resultAddress({ imageUrls: [], base64Data: ['data:image/png;base64,QUJD'] })).toBe(
      'data:image/png;base64,QUJD',
    );
    expect(resultAddress({})).toBeNull();
  });

  it('stores a saved entry’s local path as its address, and no blob address', () => {
    const stored = storedTasks([
      {
        id: 'a',
        ageKey: 'x',
        ageLabel: 'x',
        prompt: '',
        status: 'success',
        imageUrl: 'https://x',
        localPath: '/p',
      },
      { id: 'b', ageKey: 'x', ageLabel: 'x', prompt: '', status: 'success', imageUrl: 'blob:y' },
      { id: 'c', ageKey: 'x', ageLabel: 'x', prompt: '', status: 'success', imageUrl: 'https://z' },
    ]);
    expect(stored.map((t) => t.imageUrl)).toEqual(['/p', '', 'https://z']);
  });
});
