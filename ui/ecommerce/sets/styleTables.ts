// The platform, typeface, language and market vocabulary that both set pages write into every drawing
// prompt, looked up by the values their selects store. A missing key yields nothing; the prompt builders
// write their own fallbacks.

export interface PlatformRules {
  tone: string;
  layout: string;
  color: string;
  copy: string;
  density: string;
  allowedElements: string;
  forbiddenElements: string;
}

/** One platform's visual grammar; the prompt takes `rules.tone` (else `mood`) and `rules.copy` (else
 *  `copy_style`). */
export interface PlatformStyle {
  mood: string;
  copy_style: string;
  rules: PlatformRules;
}

/** One choice of the font select: its typefaces and the overall mood. */
export interface FontStrategy {
  key: string;
  label: string;
  title: string;
  subtitle: string;
  body: string;
  mood: string;
}

// Tables without a prototype, so that a key such as "constructor" finds nothing either.
function table<T>(rows: Record<string, T>): Readonly<Record<string, T>> {
  return Object.freeze(Object.assign(Object.create(null) as Record<string, T>, rows));
}

/** Keyed by the platform's name exactly as the platform select shows it ("TikTok Shop" with a blank). */
export const PLATFORM_STYLES = table<PlatformStyle>({
  通用: {
    mood: '专业电商',
    copy_style: '通用电商文案',
    rules: {
      tone: '专业、清晰、可信、适合多数电商品类',
      layout: '产品主体突出，信息模块有序，视觉层级清楚',
      color: '中性商业配色，依据商品颜色做协调延展',
      copy: '短标题和短标签，直接表达核心卖点',
      density: '中等信息密度，避免过空或过满',
      allowedElements: '商品主视觉、卖点标签、轻量图标、简洁信息卡片',
      forbiddenElements: '虚构价格、销量、认证、平台Logo、店铺名、未确认服务承诺',
    },
  },
  淘宝: {
    mood: '淘宝风格',
    copy_style: '强卖点短文案',
    rules: {
      tone: '强转化、强卖点、热闹但不廉价',
      layout: '主标题醒目，卖点标签集中，商品主体保持第一视觉中心',
      color: '暖色、橙红、黄色点缀，可用高对比强调重点',
      copy: '短促有力的利益点表达，少量口语化卖点',
      density: '中高信息密度，但每页只突出当前方向的一个核心信息',
      allowedElements: '卖点贴纸、引线标注、轻促销氛围色块、点击感标题',
      forbiddenElements:
        '未确认价格、折扣数字、优惠券金额、销量、平台Logo、虚构活动名；售后/参数/包装/材质页不得出现大促贴纸',
    },
  },
  天猫: {
    mood: '品牌旗舰',
    copy_style: '品质感文案',
    rules: {
      tone: '品牌旗舰、品质感、高级可信',
      layout: '大留白、强主视觉、少量精致信息模块，版式稳重',
      color: '黑白、蓝白、低饱和高级色，避免廉价高饱和',
      copy: '品质型短标题，克制表达，不堆口号',
      density: '中低信息密度，强调质感和品牌级秩序',
      allowedElements: '品牌感标题、精致标签、品质细节区块、克制图标',
      forbiddenElements: '低价爆炸贴、红包、拼团、虚构价格、销量、平台Logo、未确认官方认证',
    },
  },
  京东: {
    mood: '京东风格',
    copy_style: '参数化专业文案',
    rules: {
      tone: '理性、专业、可信、效率感',
      layout: '规整栅格、参数卡片、信息分区清晰，强调可读性',
      color: '蓝白、冷色、科技感辅助色，干净高对比',
      copy: '功能清楚、参数明确、短句说明',
      density: '中高信息密度，但信息必须来自产品分析结果',
      allowedElements: '参数卡片、功能标签、保障感图标、对比式信息块',
      forbiddenElements: '虚构认证、虚构质保、未确认价格、销量、红包、拼团、平台Logo',
    },
  },
  亚马逊: {
    mood: '亚马逊规范',
    copy_style: '功能型参数化文案',
    rules: {
      tone: '理性购买决策、功能清晰、国际化 A+ 页面感',
      layout: '干净背景、模块化信息区、功能点和规格分区明确',
      color: '白底、浅灰、品牌辅助色，避免过度促销色',
      copy: '功能型短句，强调用途、兼容性、规格和利益点',
      density: '中高信息密度，适合功能说明但不生成长段落',
      allowedElements: '功能图标、规格卡片、对比模块、A+风格信息分区',
      forbiddenElements: '平台Logo、星级评分、Best Seller徽章、虚构评论、虚构价格、未确认认证',
    },
  },
  'TikTok Shop': {
    mood: '年轻活力',
    copy_style: '短视频标题风',
    rules: {
      tone: '年轻、直接、强停留、短视频封面感',
      layout: '大标题、强主体、动感构图，第一眼抓住核心利益点',
      color: '高对比、鲜明饱和，可用霓虹或撞色点缀',
      copy: '极短口语化标题，像短视频封面文案',
      density: '中等信息密度，宁可少字强冲击，不堆参数',
      allowedElements: '粗边框标题、动态箭头、贴纸感短标签、节奏感背景',
      forbiddenElements: '虚构折扣、销量、倒计时、平台Logo、直播间UI、无来源测评结论',
    },
  },
  小红书: {
    mood: '小红书氛围',
    copy_style: '种草型生活方式文案',
    rules: {
      tone: '真实种草、生活方式、轻内容感、分享欲',
      layout: '自然留白、笔记式标题、生活化构图，信息像注释而非广告墙',
      color: '低饱和、奶油色、莫兰迪、柔和自然光',
      copy: '口语化短句，像真实推荐或使用心得',
      density: '低到中信息密度，保留呼吸感',
      allowedElements: '手写感标签、贴纸感小注释、生活方式道具、轻笔记排版',
      forbiddenElements: '强促销价格、夸张爆炸贴、参数堆叠、虚构体验、平台Logo、未确认功效承诺',
    },
  },
  拼多多: {
    mood: '拼多多风格',
    copy_style: '低价强促文案',
    rules: {
      tone: '强利益点、快速决策、直接热闹',
      layout: '大标题、大利益点、强对比色块，商品主体必须清晰',
      color: '红黄、亮色、高对比，避免脏乱廉价',
      copy: '直接利益点短句，强调省心/实用/划算但不虚构价格',
      density: '高信息密度，但当前页面只允许一个主信息',
      allowedElements: '利益点标签、强对比色块、热闹背景、社交分享感符号',
      forbiddenElements:
        '具体价格、红包金额、优惠券金额、拼团人数、销量、平台Logo、虚构限时活动；售后/参数/包装/材质页不得出现低价促销元素',
    },
  },
});

/** Keyed by font-strategy key, in the order of the font select. */
export const FONT_STRATEGIES = table<FontStrategy>({
  'modern-business': {
    key: 'modern-business',
    label: '通用-现代商业字体',
    title: '现代商业黑体',
    subtitle: '商务无衬线',
    body: '易读商业字体',
    mood: '专业信赖感',
  },
  'tech-sans': {
    key: 'tech-sans',
    label: '科技数码-无衬线',
    title: '几何无衬线',
    subtitle: '科技感字体',
    body: '现代极简字体',
    mood: '未来科技',
  },
  'furniture-serif': {
    key: 'furniture-serif',
    label: '家具家居-高级衬线',
    title: '高级衬线字体',
    subtitle: '现代轻奢字体',
    body: '商业阅读字体',
    mood: '家居杂志风',
  },
  'fashion-magazine': {
    key: 'fashion-magazine',
    label: '服饰箱包-时尚杂志',
    title: '时尚杂志字体',
    subtitle: '高级无衬线',
    body: '极简商业字体',
    mood: '品牌时尚感',
  },
  'beauty-luxury': {
    key: 'beauty-luxury',
    label: '美妆个护-轻奢字体',
    title: '轻奢衬线字体',
    subtitle: '优雅手写体',
    body: '精致阅读字体',
    mood: '高端精致',
  },
  'baby-round': {
    key: 'baby-round',
    label: '母婴产品-圆润亲和',
    title: '圆润可爱字体',
    subtitle: '柔和手写体',
    body: '亲和圆体',
    mood: '温馨亲切',
  },
  'food-brand': {
    key: 'food-brand',
    label: '食品饮料-品牌感',
    title: '品牌标题字体',
    subtitle: '食欲感字体',
    body: '清晰阅读体',
    mood: '诱人美食',
  },
  'sports-bold': {
    key: 'sports-bold',
    label: '运动户外-力量感',
    title: '力量感标题',
    subtitle: '动感粗体',
    body: '清晰运动体',
    mood: '活力动感',
  },
  'auto-industrial': {
    key: 'auto-industrial',
    label: '汽车用品-工业感',
    title: '工业感标题',
    subtitle: '硬朗粗体',
    body: '清晰工业体',
    mood: '专业机械',
  },
  'pet-cute': {
    key: 'pet-cute',
    label: '宠物用品-亲和可爱',
    title: '可爱圆体',
    subtitle: '萌系手写',
    body: '亲和圆体',
    mood: '温馨宠物',
  },
});

/** The output languages the studios offer, in the order of their selects: the code stored, its label and
 *  what a main-image prompt says about it. */
const LANGUAGE_ROWS: ReadonlyArray<readonly [string, string, string]> = [
  ['zh-CN', '中文（中国大陆）', 'output text in Chinese (Simplified)'],
  ['en-US', '英文（美国）', 'output text in English (American)'],
  ['en-GB', '英文（英国）', 'output text in English (British)'],
  ['ja-JP', '日语（日本）', 'output text in Japanese'],
  ['ko-KR', '韩语（韩国）', 'output text in Korean'],
  ['fr-FR', '法语（法国）', 'output text in French'],
  ['de-DE', '德语（德国）', 'output text in German'],
  ['es-ES', '西班牙语（西班牙）', 'output text in Spanish'],
  ['it-IT', '意大利语（意大利）', 'output text in Italian'],
  ['pt-BR', '葡萄牙语（巴西）', 'output text in Portuguese (Brazilian)'],
  // Stored and sent in this form although they are no standard region codes.
  ['ar-ME', '阿拉伯语（中东）', 'output text in Arabic'],
  ['ru-RU', '俄语（俄罗斯）', 'output text in Russian'],
  ['en-SEA', '东南亚英语', 'output text in English (Southeast Asian)'],
  ['id-ID', '印尼语', 'output text in Indonesian'],
  ['th-TH', '泰语', 'output text in Thai'],
  ['vi-VN', '越南语', 'output text in Vietnamese'],
];

/** The studios' output languages as select options. */
export const STUDIO_LANGUAGES: readonly { value: string; label: string }[] = Object.freeze(
  LANGUAGE_ROWS.map(([value, label]) => Object.freeze({ value, label })),
);

/** What a main-image prompt says about the text's language, keyed by output-language code. */
export const STUDIO_LANGUAGE_PHRASES: Readonly<Record<string, string>> = Object.freeze(
  Object.assign(
    Object.create(null) as Record<string, string>,
    Object.fromEntries(LANGUAGE_ROWS.map(([v, , p]) => [v, p])),
  ),
);

/** The language's own name, written after "【语言】", keyed by output-language code. */
export const LANGUAGE_NAMES = table<string>({
  'zh-CN': '简体中文',
  'zh-TW': '繁体中文',
  'zh-HK': '繁體中文(香港)',
  'en-US': 'English (US)',
  'en-GB': 'English (UK)',
  'en-AU': 'English (AU)',
  'en-CA': 'English (CA)',
  'ja-JP': '日本語',
  'ko-KR': '한국어',
  'fr-FR': 'Français',
  'fr-CA': 'Français (CA)',
  'de-DE': 'Deutsch',
  'es-ES': 'Español',
  'es-MX': 'Español (MX)',
  'it-IT': 'Italiano',
  'pt-BR': 'Português (BR)',
  'pt-PT': 'Português (PT)',
  'ru-RU': 'Русский',
  'uk-UA': 'Українська',
  'ar-SA': 'العربية',
  'ar-AE': 'العربية (الإمارات)',
  'fa-IR': 'فارسی',
  'he-IL': 'עברית',
  'hi-IN': 'हिन्दी',
  'th-TH': 'ไทย',
  'vi-VN': 'Tiếng Việt',
  'id-ID': 'Bahasa Indonesia',
  'ms-MY': 'Bahasa Melayu',
  'tl-PH': 'Filipino',
  'nl-NL': 'Nederlands',
  'pl-PL': 'Polski',
  'tr-TR': 'Türkçe',
  'sv-SE': 'Svenska',
  'da-DK': 'Dansk',
  'fi-FI': 'Suomi',
  'nb-NO': 'Norsk',
  'cs-CZ': 'Čeština',
  'ro-RO': 'Română',
  'hu-HU': 'Magyar',
});

/** The typesetting rule of a language, written after "【语言排版要求】". */
export const LANGUAGE_TYPOGRAPHY = table<string>({
  'zh-CN':
    '中文字体排版。使用简体中文，全角标点符号。汉字清晰可读，字号适合电商阅读。文字排列紧凑但留白得当。',
  'zh-TW': '中文字体排版。使用繁体中文，全角標點符號。漢字清晰可讀。',
  'zh-HK': '中文字体排版。使用繁體中文，全角標點符號。漢字清晰可讀。',
  'en-US':
    'Latin script typography. Clean sans-serif or serif font. Proper letter spacing and kerning. English (US) spelling.',
  'en-GB':
    'Latin script typography. Clean sans-serif or serif font. English (UK) spelling (e.g. colour, centre).',
  'en-AU': 'Latin script typography. English (Australia) spelling.',
  'en-CA': 'Latin script typography. English (Canada) spelling.',
  'ja-JP':
    '和文タイポグラフィ。漢字・ひらがな・カタカナの混在に注意。日本語フォントを使用。縦書き・横書きに対応。',
  'ko-KR': '한글 타이포그래피. 한글 폰트 사용. 자간과 행간을 적절히 조절. 한글과 영문 혼용 시 조화 유지.',
  'fr-FR':
    'Typographie française. Utiliser les caractères accentués (é, è, ê, ë, à, â, ç, etc.). Espaces avant les signes de ponctuation doubles.',
  'fr-CA': 'Typographie française (Canada). Caractères accentués inclus.',
  'de-DE': 'Deutsche Typografie. Versalien für Substantive. Umlaute (ä, ö, ü, ß) korrekt darstellen.',
  'es-ES':
    'Tipografía española. Incluir acentos (á, é, í, ó, ú, ü, ñ). Preguntas con ¿ y exclamaciones con ¡.',
  'es-MX': 'Tipografía española (México). Incluir acentos correctamente.',
  'it-IT': 'Tipografia italiana. Accenti inclusi (à, è, é, ì, ò, ù).',
  'pt-BR': 'Tipografia portuguesa (Brasil). Acentos e cedilha (ç) incluídos.',
  'pt-PT': 'Tipografia portuguesa (Portugal). Acentos e cedilha (ç) incluídos.',
  'ru-RU':
    'Кириллическая типографика. Использовать кириллический шрифт. Следить за высотой строк и межбуквенным间距.',
  'uk-UA':
    'Кирилична типографіка. Українська мова. Використовувати кириличний шрифт. Літери і, ї, є, ґ коректно відображати.',
  'ar-SA':
    'Arabic (RTL) typography. Right-to-left text direction. Use Arabic font. Letters change form based on position (initial, medial, final, isolated). Ensure correct calligraphic flow.',
  'ar-AE':
    'Arabic (RTL) typography, Khaleeji/Gulf regional usage. Use Arabic font. Same RTL rules and calligraphic letter shapes as ar-SA.',
  'fa-IR':
    'Persian/Farsi (RTL) typography. Right-to-left text direction. Use Persian font with letters پ چ ژ گ ک. Vowel marks (harakat) optional, modern usage often omits them.',
  'he-IL':
    'Hebrew (RTL) typography. Right-to-left text direction. Use Hebrew font. Ensure proper vowel marks (niqqud) if needed.',
  'hi-IN':
    'देवनागरी टाइपोग्राफी। हिंदी भाषा। देवनागरी लिपि में फ़ॉन्ट का उपयोग करें। शीर्षरेखा (मात्राएँ) सही ढंग से संरेखित करें।',
  'th-TH':
    'Thai typography. Use Thai font. Proper vowel and tone mark positioning above/below consonants. No word spacing (words run together).',
  'vi-VN':
    'Vietnamese typography. Latin script with diacritics (ă, â, đ, ê, ô, ơ, ư, etc.). Ensure tone marks display correctly above/below vowels.',
  'id-ID': 'Latin script typography. Bahasa Indonesia. Standard Latin font with proper spacing.',
  'ms-MY': 'Latin script typography. Bahasa Melayu. Standard Latin font.',
  'tl-PH': 'Latin script typography. Filipino. Standard Latin font.',
  'nl-NL':
    'Nederlandse typografie. Latijns schrift. Juiste interpunctie. Accenttekens (é, è, ë) correct weergeven.',
  'pl-PL':
    'Polska typografia. Alfabet łaciński z polskimi znakami (ą, ć, ę, ł, ń, ó, ś, ź, ż). Czcionka bezszeryfowa.',
  'tr-TR':
    'Türk tipografisi. Latin alfabesi. Türkçe karakterler (ı, İ, ş, ç, ö, ü, ğ) doğru gösterilmeli. Noktalama işaretlerine dikkat.',
  'sv-SE': 'Svensk typografi. Latinskt alfabet. Svenska bokstäver (å, ä, ö) korrekt återgivna.',
  'da-DK': 'Dansk typografi. Latinsk alfabet. Danske bogstaver (æ, ø, å) korrekt gengivet.',
  'fi-FI': 'Suomalainen typografia. Latinalaiset aakkoset. Suomen kielen erikoismerkit (ä, ö).',
  'nb-NO': 'Norsk typografi. Latinsk alfabet. Norske bokstaver (æ, ø, å).',
  'cs-CZ': 'Česká typografie. Latinka s diakritikou (á, č, ď, é, ě, í, ň, ó, ř, š, ť, ú, ů, ý, ž).',
  'ro-RO': 'Tipografie românească. Alfabet latin. Caractere diacritice (ă, â, î, ș, ț) corect afișate.',
  'hu-HU': 'Magyar tipográfia. Latin ábécé. Magyar ékezetes betűk (á, é, í, ó, ö, ő, ú, ü, ű).',
});

/** The market sentence written after "【目标市场审美】", for the languages the pages offer. */
export const MARKET_AESTHETICS = table<string>({
  'zh-CN': '中国大陆电商偏好清晰卖点、强层级和干净但有记忆点的色块；可用红/金/暖橙做少量强调，避免廉价杂乱。',
  'en-US': '美国市场偏好直观利益点、明快对比、真实生活方式和清晰 CTA 感；避免过度拥挤和虚假认证。',
  'en-GB': '英国市场偏好克制、可信、品质感和留白；色彩更低饱和，避免夸张促销感。',
  'ja-JP': '日本市场偏好精致、秩序、可爱或高级的细节控制；信息可清晰但不压迫，避免过强红黑冲突。',
  'ko-KR': '韩国市场偏好干净、潮流、柔和高级感和生活方式氛围；可用奶油色/浅色系，避免土味促销。',
  'fr-FR': '法国市场偏好优雅、留白、质感、杂志式排版；低饱和高级色更安全，避免过度硬销。',
  'de-DE': '德国市场偏好理性、可信、参数清楚和结构化信息；冷静配色，避免夸张承诺。',
  'es-ES': '西班牙市场偏好温暖、生活感、明快但不刺眼的色彩；布局要热情但保持可读。',
  'it-IT': '意大利市场偏好设计感、材质质感、时尚留白和高级配色；避免廉价促销贴。',
  'pt-BR': '巴西市场偏好活力、亲和、明快色彩和生活化场景；避免过密信息和文化刻板符号。',
  'ar-SA':
    '沙特市场偏好金色/沙漠色调、几何图案、留白与奢华感；避开宗教人物/经文/偶像化具象；商品外观保持现代品牌质感；RTL 排版。',
  'ar-AE': '阿联酋/海湾市场偏好金色+现代都市感、奢华克制、避宗教禁忌；RTL 排版；适合奢侈品/家居/3C。',
  'fa-IR':
    '伊朗/波斯市场偏好细密画风、诗意色调、藏红/天青绿/米色等传统色、几何与植物纹样；RTL 排版；适合工艺品/家居/服饰。',
});
