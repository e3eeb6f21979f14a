// The option tables of the model-person generator: each choice a key (stored), a label (shown) and the
// fragment it adds to the prompt.

export interface ModelOption {
  key: string;
  label: string;
  prompt: string;
}

/** 性别 (`gender`). */
export const GENDERS: readonly ModelOption[] = [
  { key: 'female', label: '女', prompt: '女性时尚电商模特' },
  { key: 'male', label: '男', prompt: '男性时尚电商模特' },
  { key: 'androgynous', label: '中性', prompt: '中性气质电商模特' },
  { key: 'auto', label: '自动', prompt: '根据电商商品自动匹配最合适的模特类型' },
];

/** 年龄段 (`selectedAges`). */
export const AGES: readonly ModelOption[] = [
  { key: 'baby', label: '婴儿', prompt: '婴儿，0-2岁，儿童安全的商业肖像' },
  { key: 'young_child', label: '幼童', prompt: '幼童，3-6岁，儿童安全的商业肖像' },
  { key: 'child', label: '儿童', prompt: '儿童，7-12岁，儿童安全的商业肖像' },
  { key: 'teenager', label: '青少年', prompt: '青少年，13-18岁，符合年龄特征的商业模特' },
  { key: 'young_adult', label: '青年', prompt: '青年，18-25岁' },
  { key: 'mature_young', label: '轻熟', prompt: '轻熟职业气质，26-35岁' },
  { key: 'middle_aged', label: '成熟', prompt: '成熟成年人，36-50岁' },
  { key: 'senior', label: '中老年', prompt: '中老年成年人，50-65岁' },
  { key: 'elderly', label: '银发老人', prompt: '银发老人，65岁以上' },
];

/** 市场 (`market`). */
export const MARKETS: readonly ModelOption[] = [
  { key: 'auto', label: '自动', prompt: '根据目标市场自动匹配商业造型' },
  { key: 'western', label: '欧美站', prompt: '欧美市场商业审美，自然自信的造型，生活方式广告摄影' },
  { key: 'japan', label: '日本站', prompt: '日本市场干净极简审美，柔和表情，整洁造型' },
  { key: 'korea', label: '韩国站', prompt: '韩国市场现代高级审美，精致妆造，时尚大片灯光' },
  { key: 'southeast_asia', label: '东南亚站', prompt: '东南亚市场亲和商业形象，温暖生活方式氛围' },
  { key: 'middle_east', label: '中东站', prompt: '中东市场高级优雅造型，奢华生活方式广告审美' },
  { key: 'latin', label: '拉美站', prompt: '拉美市场明亮有活力的商业摄影，热情有表现力的人物气质' },
];

/** 地区 (`region`). */
export const REGIONS: readonly ModelOption[] = [
  { key: 'east_asia', label: '东亚', prompt: '东亚外貌特征' },
  { key: 'southeast_asia', label: '东南亚', prompt: '东南亚外貌特征' },
  { key: 'south_asia', label: '南亚', prompt: '南亚外貌特征' },
  { key: 'western', label: '欧美', prompt: '欧美外貌特征，欧洲或北美商业模特气质' },
  { key: 'latin', label: '拉美', prompt: '拉美外貌特征' },
  { key: 'middle_east', label: '中东', prompt: '中东外貌特征' },
  { key: 'african', label: '非洲', prompt: '非洲外貌特征' },
  { key: 'auto', label: '自动', prompt: '根据目标市场自动匹配人群外貌特征' },
];

/** 肤色 (`skin`). */
export const SKINS: readonly ModelOption[] = [
  { key: 'porcelain', label: '极浅', prompt: '瓷白肤色' },
  { key: 'fair', label: '白皙', prompt: '白皙肤色' },
  { key: 'natural', label: '自然', prompt: '自然肤色' },
  { key: 'tan', label: '小麦色', prompt: '小麦肤色' },
  { key: 'bronze', label: '古铜', prompt: '古铜肤色' },
  { key: 'dark', label: '深肤色', prompt: '深肤色' },
  { key: 'auto', label: '自动', prompt: '自然且匹配目标市场的肤色' },
];

/** 身材 (`body`). */
export const BODIES: readonly ModelOption[] = [
  { key: 'standard', label: '标准', prompt: '健康标准身材' },
  { key: 'petite', label: '娇小', prompt: '娇小身材' },
  { key: 'tall', label: '高挑', prompt: '高挑纤细身材' },
  { key: 'curvy', label: '曲线型', prompt: '曲线型身材' },
  { key: 'plus', label: 'Plus Size', prompt: '大码模特身材' },
  { key: 'slim_male', label: '男瘦型', prompt: '偏瘦男性体型' },
  { key: 'athletic', label: '健身', prompt: '健身运动型体型' },
  { key: 'muscular', label: '肌肉型', prompt: '肌肉型体型' },
  { key: 'auto', label: '自动', prompt: '根据商品自动匹配身材类型' },
];

/** 面部特征 (`faceFeatures`). */
export const FACE_FEATURES: readonly ModelOption[] = [
  { key: 'oval', label: '鹅蛋脸', prompt: '鹅蛋脸' },
  { key: 'round', label: '圆脸', prompt: '圆脸' },
  { key: 'square', label: '方脸', prompt: '方脸' },
  { key: 'cheekbones', label: '高颧骨', prompt: '高颧骨，轮廓清晰' },
  { key: 'dimples', label: '酒窝', prompt: '酒窝' },
  { key: 'freckles', label: '雀斑', prompt: '自然雀斑' },
  { key: 'monolid', label: '单眼皮', prompt: '单眼皮' },
  { key: 'double_eyelids', label: '双眼皮', prompt: '双眼皮' },
  { key: 'thick_brows', label: '浓眉', prompt: '浓眉' },
  { key: 'long_lashes', label: '长睫毛', prompt: '长睫毛' },
];

/** 发长 (`hairLength`). */
export const HAIR_LENGTHS: readonly ModelOption[] = [
  { key: 'auto', label: '自动', prompt: '自然且匹配商品的发长' },
  { key: 'shaved', label: '光头', prompt: '光头或极短发' },
  { key: 'short', label: '短发', prompt: '短发' },
  { key: 'medium', label: '中发', prompt: '中长发' },
  { key: 'long', label: '长发', prompt: '长发' },
];

/** 发型 (`hairStyle`). */
export const HAIR_STYLES: readonly ModelOption[] = [
  { key: 'auto', label: '自动', prompt: '自然且匹配商品的发型' },
  { key: 'straight', label: '直发', prompt: '直发' },
  { key: 'wavy', label: '微卷', prompt: '柔和微卷发' },
  { key: 'large_curls', label: '大波浪', prompt: '大波浪卷发' },
  { key: 'afro', label: '爆炸卷', prompt: '爆炸卷发' },
  { key: 'ponytail', label: '马尾', prompt: '马尾发型' },
  { key: 'bun', label: '丸子头', prompt: '丸子头发型' },
];

/** 气质 (`temperaments`). */
export const TEMPERAMENTS: readonly ModelOption[] = [
  { key: 'friendly', label: '亲和', prompt: '亲和、容易接近' },
  { key: 'professional', label: '专业', prompt: '专业、自信' },
  { key: 'luxury', label: '高级感', prompt: '高级时尚感' },
  { key: 'vibrant', label: '阳光活力', prompt: '阳光、有活力' },
  { key: 'gentle', label: '温柔', prompt: '温柔、柔和' },
  { key: 'elegant', label: '冷艳', prompt: '冷艳、优雅' },
  { key: 'sporty', label: '运动感', prompt: '运动感、健康感' },
  { key: 'tech', label: '科技感', prompt: '现代科技感、未来感' },
];

/** 身份 (`identities`). */
export const IDENTITIES: readonly ModelOption[] = [
  { key: 'professional', label: '白领', prompt: '年轻白领' },
  { key: 'student', label: '学生', prompt: '大学生' },
  { key: 'mother', label: '宝妈', prompt: '年轻妈妈' },
  { key: 'executive', label: '商务人士', prompt: '商务人士或企业高管' },
  { key: 'medical', label: '医疗专业', prompt: '医疗专业人士' },
  { key: 'teacher', label: '教师', prompt: '教师' },
  { key: 'engineer', label: '工程师', prompt: '工程师' },
  { key: 'fitness', label: '健身达人', prompt: '健身达人' },
  { key: 'outdoor', label: '户外玩家', prompt: '户外玩家' },
  { key: 'tech_influencer', label: '科技博主', prompt: '科技博主' },
  { key: 'fashion', label: '时尚达人', prompt: '时尚达人' },
];

/** 表情 (`expression`). */
export const EXPRESSIONS: readonly ModelOption[] = [
  { key: 'smile', label: '微笑', prompt: '自然微笑' },
  { key: 'happy', label: '开心', prompt: '开心愉悦的表情' },
  { key: 'confident', label: '自信', prompt: '自信表情' },
  { key: 'focused', label: '专注', prompt: '专注表情' },
  { key: 'surprised', label: '惊喜', prompt: '惊喜但自然的表情' },
  { key: 'serious', label: '高冷', prompt: '高冷、时尚的表情' },
];

/** 姿势 (`pose`). */
export const POSES: readonly ModelOption[] = [
  { key: 'standing', label: '自然站立', prompt: '自然站立' },
  { key: 'contrapposto', label: '重心偏移', prompt: '重心自然偏移的站姿' },
  { key: 'pocket', label: '手插口袋', prompt: '单手插入口袋' },
  { key: 'looking_back', label: '回眸', prompt: '转身回眸' },
  { key: 'walking', label: '自然行走', prompt: '自然行走' },
  { key: 'holding_product', label: '手持商品', prompt: '自然手持商品' },
  { key: 'presenting_product', label: '展示商品', prompt: '面向镜头展示商品' },
  { key: 'using_product', label: '使用商品', prompt: '自然使用商品' },
];

/** 景别 (`shot`). */
export const SHOTS: readonly ModelOption[] = [
  { key: 'close', label: '特写', prompt: '人物特写肖像' },
  { key: 'half', label: '半身', prompt: '半身构图' },
  { key: 'three_quarter', label: '三分之二', prompt: '三分之二身构图' },
  { key: 'full', label: '全身', prompt: '全身构图' },
];

/** 角度 (`angle`). */
export const ANGLES: readonly ModelOption[] = [
  { key: 'eye', label: '平视', prompt: '平视机位' },
  { key: 'low', label: '低机位', prompt: '低机位拍摄' },
  { key: 'high', label: '高机位', prompt: '高机位拍摄' },
  { key: 'side', label: '侧面', prompt: '侧面轮廓' },
  { key: 'back', label: '回眸', prompt: '回眸姿态' },
];

/** 焦段 (`lens`). */
export const LENSES: readonly ModelOption[] = [
  { key: 'auto', label: '自动', prompt: '商业摄影镜头' },
  { key: '35mm', label: '35mm', prompt: '35mm纪实视角' },
  { key: '50mm', label: '50mm', prompt: '50mm自然视角' },
  { key: '85mm', label: '85mm', prompt: '85mm人像镜头' },
  { key: '135mm', label: '135mm', prompt: '135mm时尚摄影镜头' },
];

/** 景深 (`depth`). */
export const DEPTHS: readonly ModelOption[] = [
  { key: 'natural', label: '自然', prompt: '自然景深' },
  { key: 'shallow', label: '浅景深', prompt: '浅景深' },
  { key: 'moderate', label: '中景深', prompt: '中等景深' },
  { key: 'deep', label: '全清晰', prompt: '全清晰深景深' },
];

/** 摄影 (`photographyStyle`). */
export const PHOTOGRAPHY_STYLES: readonly ModelOption[] = [
  { key: 'catalog', label: '电商目录', prompt: '电商目录摄影' },
  { key: 'editorial', label: '时尚大片', prompt: '时尚大片摄影' },
  { key: 'campaign', label: '广告大片', prompt: '广告大片摄影' },
  { key: 'lifestyle', label: '生活方式', prompt: '生活方式摄影' },
  { key: 'luxury', label: '轻奢品牌', prompt: '轻奢品牌摄影' },
];

/** 灯光 (`lighting`). */
export const LIGHTINGS: readonly ModelOption[] = [
  { key: 'natural', label: '自然光', prompt: '自然日光' },
  { key: 'soft', label: '柔光', prompt: '柔和漫射光' },
  { key: 'commercial', label: '商业布光', prompt: '专业商业布光' },
  { key: 'studio', label: '影棚光', prompt: '影棚布光' },
];

/** 风格 (`commercialStyle`). */
export const COMMERCIAL_STYLES: readonly ModelOption[] = [
  { key: 'premium', label: '高级电商', prompt: '高级电商广告摄影' },
  { key: 'taobao', label: '淘宝', prompt: '干净清爽的电商摄影' },
  { key: 'tmall', label: '天猫', prompt: '高级天猫电商广告质感' },
  { key: 'jd', label: '京东', prompt: '专业商品推广摄影' },
  { key: 'amazon', label: '亚马逊', prompt: '亚马逊生活方式图片风格' },
  { key: 'shein', label: 'SHEIN', prompt: '快时尚目录风格' },
  { key: 'zara', label: 'ZARA', prompt: '极简轻奢时尚大片风格' },
  { key: 'nike', label: '运动品牌', prompt: '运动品牌广告摄影' },
];

/** 模式 (`referenceMode`). */
export const REFERENCE_MODES: readonly ModelOption[] = [
  {
    key: 'attributes',
    label: '属性提取',
    prompt:
      '仅从参考图提取不涉及身份的人群属性、气质和风格特征；生成一个全新的原创人物；不要复制参考图人物身份或精确五官。',
  },
  {
    key: 'style',
    label: '风格参考',
    prompt: '仅将参考图作为造型灵感、姿态语言、发型方向和拍摄氛围参考；不要复制参考图人物身份或精确五官。',
  },
  {
    key: 'brand',
    label: '品牌气质',
    prompt:
      '从参考图提取品牌视觉特征和商业审美；保持品牌气质，同时生成一个全新的原创模特；不要复制人物身份。',
  },
  {
    key: 'identity',
    label: '形象保持',
    prompt:
      '将第一张上传的模特照片作为主要垫图参考；保持同一个模特的外貌、面部身份、发型、身体印象和可识别个人特征；根据提示词改变姿态、造型、服装、镜头角度和商业场景；确保生成结果与上传人物保持一致。',
  },
];

/** The control label of each choice field and its table. */
export const OPTION_TABLES = {
  gender: { label: '性别', options: GENDERS },
  selectedAges: { label: '年龄段', options: AGES },
  market: { label: '市场', options: MARKETS },
  region: { label: '地区', options: REGIONS },
  skin: { label: '肤色', options: SKINS },
  body: { label: '身材', options: BODIES },
  faceFeatures: { label: '面部特征', options: FACE_FEATURES },
  hairLength: { label: '发长', options: HAIR_LENGTHS },
  hairStyle: { label: '发型', options: HAIR_STYLES },
  temperaments: { label: '气质', options: TEMPERAMENTS },
  identities: { label: '身份', options: IDENTITIES },
  expression: { label: '表情', options: EXPRESSIONS },
  pose: { label: '姿势', options: POSES },
  shot: { label: '景别', options: SHOTS },
  angle: { label: '角度', options: ANGLES },
  lens: { label: '焦段', options: LENSES },
  depth: { label: '景深', options: DEPTHS },
  photographyStyle: { label: '摄影', options: PHOTOGRAPHY_STYLES },
  lighting: { label: '灯光', options: LIGHTINGS },
  commercialStyle: { label: '风格', options: COMMERCIAL_STYLES },
  referenceMode: { label: '模式', options: REFERENCE_MODES },
} as const;

export type OptionField = keyof typeof OPTION_TABLES;

/** A key's entry; a key not in its table gives an empty fragment and shows as itself. */
export function optionOf(field: OptionField, key: string): ModelOption {
  return OPTION_TABLES[field].options.find((o) => o.key === key) ?? { key, label: key, prompt: '' };
}
