// The try-on page's fixed texts: display types and their templates, the base prompt of every drawing, the
// default scene libraries, the multi-person casts and their scenes, and the person-DNA prompt.

export const TRYON_DISPLAY_TYPES: ReadonlyArray<{ value: string; label: string; icon: string }> = [
  { value: 'clothing', label: '服装穿搭', icon: '👗' },
  { value: 'shoes', label: '鞋履上脚', icon: '👟' },
  { value: 'bag', label: '包袋携带', icon: '👜' },
  { value: 'home', label: '家居体验', icon: '🛋️' },
  { value: 'accessory', label: '配饰佩戴', icon: '💍' },
  { value: 'auto', label: '自动判断', icon: '✨' },
  { value: 'wear', label: '穿戴展示', icon: '⌚' },
  { value: 'carry', label: '随身携带', icon: '🎒' },
  { value: 'experience', label: '功能体验', icon: '🔧' },
  { value: 'beauty', label: '美妆呈现', icon: '💄' },
  { value: 'food', label: '食饮氛围', icon: '☕' },
  { value: 'display', label: '精品陈列', icon: '🏺' },
];

export const displayLabel = (type: string): string =>
  TRYON_DISPLAY_TYPES.find((t) => t.value === type)?.label ?? TRYON_DISPLAY_TYPES[5].label;

const FIDELITY =
  '**商品外观硬保真（绝对硬约束）**：商品的结构、造型、材质、颜色色相明度饱和度、Logo 字体字形大小位置、纹理方向与密度、五金位置与形状必须与商品图像素级一致，不许改变、新增、删减、变形、换色。';
const BODY = '人物按 165-175 cm 的真实身体比例呈现，商品保持真实尺寸。';

/** A display type's template: its goal, the product-fidelity rule, what the picture shows, the body rule. */
const template = (goal: string, shows: string) => '展示目标：' + goal + '。' + FIDELITY + shows + BODY;

export const TRYON_DISPLAY_TEMPLATES: Readonly<Record<string, string>> = {
  clothing: template(
    '服装穿搭',
    '必须移除模特原衣服，不能沿用原衣服、只改颜色或生成相似款；服装真实穿在身上，随身体自然形成褶皱与垂坠。构图偏街拍/纪实，可选晨起家居、通勤、办公、周末户外等白天日常场景，充足自然光。',
  ),
  shoes: template(
    '鞋履上脚',
    '鞋子真实穿在脚上，与地面接触自然，鞋带、鞋口随脚型变化。可选通勤行走、咖啡馆、公园、街角等白天日常场景，充足自然光。',
  ),
  bag: template(
    '包袋携带',
    '包袋被真实提、挎或背在身上，肩带受力自然，包身比例真实。可选出门、通勤、购物、咖啡馆等白天日常场景，充足自然光。',
  ),
  home: template(
    '家居体验',
    '家居商品不是换装，而是使用场景：人物坐、躺、靠或正在使用商品，商品与空间关系真实。可选客厅、卧室、厨房、阳台等白天家庭场景，充足自然光。',
  ),
  accessory: template(
    '配饰佩戴',
    '配饰真实佩戴在对应部位，尺寸贴合人体，光泽与反射自然。可选梳妆、通勤、聚会、街拍等白天日常场景，充足自然光。',
  ),
  auto: template(
    '自动判断最合适展示方式',
    '先判断商品是硬质商品（鞋、包、3C、家居、精品、包装类美妆或食品）还是软质商品（服装、针织、床品），再选择穿、戴、提、坐、用或陈列的自然互动；避免棚拍、广告感和夜景。可选白天日常生活场景，充足自然光。',
  ),
  wear: template(
    '穿戴展示',
    '商品真实穿戴在身上，贴合身体结构。可选通勤、运动、居家等白天日常场景，充足自然光。',
  ),
  carry: template(
    '随身携带',
    '商品被人物自然携带或拿在手中，手部与商品接触真实。可选出门、旅行、通勤等白天日常场景，充足自然光。',
  ),
  experience: template(
    '功能体验',
    '人物正在使用商品，使用动作与功能一致，商品主体清晰。可选居家、办公、户外等白天日常场景，充足自然光。',
  ),
  beauty: template(
    '美妆呈现',
    '人物正在取用或涂抹商品，包装清晰可辨，肤质真实。可选梳妆台、卫生间、窗边等白天日常场景，充足自然光。',
  ),
  food: template(
    '食饮氛围',
    '人物正在享用或准备商品，包装与食物状态真实。可选餐桌、厨房、野餐、下午茶等白天日常场景，充足自然光。',
  ),
  display: template(
    '精品陈列',
    '商品陈列在真实生活空间中，人物可轻触或欣赏，商品为视觉主体。可选玄关、书架、桌面、窗边等白天日常场景，充足自然光。',
  ),
};

export const displayTemplate = (type: string): string =>
  TRYON_DISPLAY_TEMPLATES[type] ?? TRYON_DISPLAY_TEMPLATES.auto;

export const TRYON_BASE_PROMPT = [
  '任务：生成一张真实生活瞬间的电商展示图，一位真实的人自然地使用商品图中的商品。',
  '【图片顺序说明 — 最高优先级】图1至图N是商品图，是唯一商品来源，需综合理解；图N+1是模特参考图，只提供身份、五官、发型、肤色、身材、表情、气质与自然姿态；模特身上与商品不同类的服装、鞋、包保持原样，其它配饰与道具也保持原样。',
  '【商品外观保真（最高优先级 · 不可被任何其他指令覆盖）】商品图作为图像输入提交给绘图模型，文字只列主要特征；失败标准为轮廓与比例、主色调、面料质感与垂坠、关键结构任一不符；不得增删装饰，原有磨损痕迹可保留。',
  '【核心视觉策略 — 默认纪实，但允许高级创意】默认纪实生活感，可按商品价值选择高端商业、品牌叙事或创意联想，但商品始终是清晰主体。',
  '【美感与光线执行】光线充足、层次自然，人物与商品清晰可读，色彩真实不过度调色。',
  '【通用规则】模特图只有头部或半身时，补全为自然完整的全身人物。',
  '【尺度与镜头（人物 ↔ 商品 比例硬约束）】人物按 165-175 cm 呈现，商品保持真实尺寸，镜头透视合理。',
  '【质量边界】商品是清晰主体；不出现文字、标语、促销标签、虚假认证；不改动设计、不错比例、不扭曲材质、无 AI 滤镜感。',
].join('\n');

export const displayText = (type: string): string => TRYON_BASE_PROMPT + '\n\n' + displayTemplate(type);

const scene = (label: string, text: string) => label + '：' + text;

export const TRYON_SCENE_LIBRARY: Readonly<Record<string, readonly string[]>> = {
  clothing: [
    scene(
      '晨起家居情景',
      '清晨卧室/卫生间/玄关，窗户自然光，模特刚起身或整理衣角，把商品图中的服装穿在身上准备出门，动作自然未摆拍，头发未完全整理。',
    ),
    scene('通勤路上情景', '早晨街道或地铁站口，斜射阳光，模特快步行走，服装随步伐自然摆动。'),
    scene('办公日常情景', '明亮办公室窗边，模特整理文件或端着咖啡，服装在坐立之间自然起褶。'),
    scene('午餐/下午茶情景', '餐厅或咖啡馆靠窗位，柔和日光，模特落座点餐，服装细节清晰。'),
    scene('周末菜市场/超市情景', '白天超市货架间或菜市场，模特提着购物袋挑选，穿着自然随意。'),
    scene('周末户外/公园长椅情景', '午后公园长椅旁，树影斑驳，模特坐下或起身，服装完整可见。'),
    scene('明亮橱窗街拍情景', '白天商业街明亮橱窗前，模特自然驻足，街拍视角，服装为主体。'),
    scene('节庆白天情景', '节日装点的白天街区或家中，模特与环境互动，氛围温暖但不喧宾夺主。'),
  ],
  shoes: [
    scene('晨起出门情景', '清晨玄关，模特正在穿鞋或刚迈出家门，鞋子上脚清晰。'),
    scene('通勤行走情景', '早晨人行道，低机位跟拍步伐，鞋底与地面接触自然。'),
    scene('办公/咖啡馆情景', '明亮咖啡馆或办公区，模特坐姿翘脚，鞋款侧面清晰。'),
    scene('超市/菜市场情景', '白天超市通道，模特推车行走，鞋子在画面下部清楚可见。'),
    scene('午后散步情景', '午后林荫道，模特放慢脚步，光线柔和，鞋面质感清楚。'),
    scene('阳光露台/公园长椅情景', '阳光露台或公园长椅旁，模特坐着伸展双脚，鞋款完整。'),
    scene('明亮橱窗前站立情景', '白天橱窗前，模特自然站立，全身入镜，鞋子比例真实。'),
    scene('街角阳光街拍情景', '街角阳光下，模特转身回望，街拍构图，鞋子为焦点。'),
  ],
  bag: [
    scene('晨起出门情景', '清晨玄关，模特拎起包准备出门，包身与手部接触自然。'),
    scene('通勤路上情景', '早晨地铁站或街道，包袋挎在肩上，肩带受力真实。'),
    scene('办公/咖啡馆情景', '明亮办公室或咖啡馆，包放在身侧或桌上，模特正取物。'),
    scene('购物/超市情景', '白天商场或超市，模特一手提包一手挑选商品。'),
    scene('午后咖啡馆情景', '午后咖啡馆窗边，包放在腿上或椅背，细节清晰。'),
    scene('坐姿细节', '模特坐姿，包袋置于膝上，近景展示五金与皮面质感。'),
    scene('明亮橱窗街拍情景', '白天橱窗前行走街拍，包袋随步伐自然摆动。'),
    scene('周末户外情景', '周末公园或郊外小径，斜挎包贴身，阳光充足。'),
  ],
  home: [
    scene('晨起使用情景', '清晨卧室或客厅，模特刚起身就在使用商品，光线柔和。'),
    scene('白天家庭日常', '白天客厅，模特坐、靠或正在使用商品，空间关系真实。'),
    scene('厨房/烹饪情景', '明亮厨房，模特在备餐时使用商品，台面整洁。'),
    scene('办公/居家办公情景', '居家书房窗边，模特在工作间隙使用商品。'),
    scene('亲子陪伴情景', '白天客厅地毯上，模特陪伴孩子，商品自然融入。'),
    scene('宠物互动情景', '午后阳光客厅，模特与宠物一起，商品在互动中被使用。'),
    scene('周末下午整理情景', '周末下午，模特整理房间，商品在收纳或布置中出现。'),
    scene('周末亲子/客厅情景', '周末客厅，家人围坐，商品为画面焦点。'),
  ],
  accessory: [
    scene('晨起梳妆情景', '清晨梳妆台前，模特正在佩戴配饰，镜中反射自然。'),
    scene('通勤路上情景', '早晨街道，模特抬手整理头发，配饰清晰可见。'),
    scene('办公日常情景', '明亮办公室，模特在键盘旁或通话时，配饰细节清楚。'),
    scene('午餐/聚会情景', '白天餐厅，模特举杯或交谈，配饰闪耀自然。'),
    scene('周末日常情景', '周末居家或街区，模特随意活动，配饰贴合身体。'),
    scene('午后阳光街拍情景', '午后阳光街道，侧光勾勒配饰轮廓。'),
    scene('周末户外情景', '周末公园或海边，自然光下配饰光泽真实。'),
    scene('明亮橱窗前街拍情景', '白天橱窗前半身街拍，配饰为视觉焦点。'),
  ],
  display: [
    scene('玄关/桌面陈列情景', '白天玄关柜或桌面，商品陈列整齐，人物手部轻触。'),
    scene('客厅/书架情景', '明亮客厅书架上，商品与书籍摆件自然搭配。'),
    scene('办公/工作台情景', '办公桌或工作台，商品在日常使用位置。'),
    scene('厨房/餐桌情景', '白天餐桌或厨房台面，商品与餐具自然组合。'),
    scene('卧室/梳妆台情景', '卧室梳妆台，柔和窗光，商品为主体。'),
    scene('窗边/光线情景', '窗边阳光斜照，商品形成清晰的光影层次。'),
    scene('礼赠打开情景', '白天客厅，人物正在打开礼盒，商品刚露出。'),
    scene('午后阳光书桌情景', '午后书桌，商品与笔记本、咖啡杯构成安静画面。'),
  ],
  default: [
    scene('晨起家居情景', '清晨家中，窗户自然光，人物刚起身就在使用商品。'),
    scene('通勤路上情景', '早晨街道或地铁站，人物随身携带或使用商品。'),
    scene('办公/工作情景', '明亮办公室或工作台，商品在工作中被使用。'),
    scene('午餐/聚会情景', '白天餐厅或聚会，商品在互动中自然出现。'),
    scene('周末日常情景', '周末居家或街区，人物轻松使用商品。'),
    scene('午后阳光街拍情景', '午后阳光街道，商品清晰为画面焦点。'),
    scene('周末户外情景', '周末公园或郊外，自然光下商品质感真实。'),
    scene('明亮橱窗前情景', '白天明亮橱窗前，人物与商品自然同框。'),
  ],
};

export const sceneLibrary = (type: string): readonly string[] =>
  TRYON_SCENE_LIBRARY[type] ?? TRYON_SCENE_LIBRARY.default;

/** The library entry of scene n (n modulo the library's length). */
export const libraryScene = (type: string, n: number): string => {
  const list = sceneLibrary(type);
  const k = ((Math.floor(n) % list.length) + list.length) % list.length;
  return list[k];
};

/** The label of scene n: its library entry before the first "：", else "创意情景" and its number. */
export function sceneVariantLabel(type: string, n: number): string {
  const entry = libraryScene(type, n);
  const cut = entry.indexOf('：');
  return cut > 0 ? entry.slice(0, cut) : '创意情景' + (n + 1);
}

export interface CastMember {
  role: string;
  gender: string;
  age: string;
  description: string;
}

const member = (role: string, gender: string, age: string, description: string): CastMember => ({
  role,
  gender,
  age,
  description,
});

export const TRYON_CASTS: Readonly<Record<string, readonly CastMember[]>> = {
  single: [],
  couple: [
    member('主', '女', '25-35', '现代都市女性，自然真实生活状态'),
    member('副', '男', '25-35', '现代都市男性，自然真实生活状态'),
  ],
  family: [
    member('母亲', '女', '30-40', '家庭中温柔自然的状态'),
    member('父亲', '男', '30-40', '家庭中稳重自然的状态'),
    member('孩子', '任意', '6-12', '孩子活泼自然的天真状态'),
  ],
  extended_family: [
    member('祖母', '女', '60+', '慈祥温和、温暖自然的状态'),
    member('祖父', '男', '60+', '慈祥温和、温暖自然的状态'),
    member('母亲', '女', '30-40', '现代家庭自然状态'),
    member('父亲', '男', '30-40', '现代家庭自然状态'),
    member('孩子', '任意', '6-12', '孩子活泼自然的天真状态'),
  ],
  parent_child: [
    member('父母', '任意', '30-40', '亲子场景中自然陪伴的状态（可双亲或单亲）'),
    member('孩子', '任意', '3-10', '孩子天真自然的状态'),
  ],
  friends: [
    member('朋友 A', '女', '20-30', '年轻朋友自然真实状态'),
    member('朋友 B', '男', '20-30', '年轻朋友自然真实状态'),
  ],
  team: [
    member('成员 A', '女', '25-35', '团队成员自然工作状态'),
    member('成员 B', '男', '25-35', '团队成员自然工作状态'),
  ],
  classmates: [
    member('同学 A', '女', '18-25', '年轻学生自然真实状态'),
    member('同学 B', '男', '18-25', '年轻学生自然真实状态'),
    member('同学 C', '任意', '18-25', '年轻学生自然真实状态'),
  ],
};

export const TRYON_CAST_SCENES: Readonly<Record<string, readonly string[]>> = {
  couple: [
    scene('晨起共进早餐', '清晨餐桌旁，两人分享早餐，充足自然光'),
    scene('周末一起买菜', '白天菜市场或超市，两人挑选食材，充足自然光'),
    scene('午后咖啡/下午茶', '午后咖啡馆靠窗位，两人轻松交谈，充足自然光'),
    scene('一起做饭', '明亮厨房，两人分工备餐，充足自然光'),
    scene('周末家居时光', '周末客厅沙发，两人休闲放松，充足自然光'),
    scene('周末户外/公园', '周末公园草地，两人散步野餐，充足自然光'),
  ],
  family: [
    scene('周末早餐', '周末餐桌，一家人共进早餐，充足自然光'),
    scene('亲子陪伴', '白天客厅地毯，父母陪孩子玩耍，充足自然光'),
    scene('超市/菜市场购物', '白天超市，一家人推车购物，充足自然光'),
    scene('厨房共做', '明亮厨房，一家人一起做点心，充足自然光'),
    scene('周末户外', '周末公园，一家人散步放风筝，充足自然光'),
    scene('节庆白天', '节日白天的家中，一家人布置装饰，充足自然光'),
  ],
  extended_family: [
    scene('周末家庭聚餐', '周末圆桌，三代人围坐用餐，充足自然光'),
    scene('节庆日常', '节日白天的客厅，三代人团聚，充足自然光'),
    scene('三代户外', '白天公园，三代人一起散步，充足自然光'),
    scene('陪伴孙辈', '白天客厅，祖辈陪孙辈读书，充足自然光'),
    scene('家庭厨房', '明亮厨房，三代人一起包饺子，充足自然光'),
    scene('午后阳台', '午后阳台，家人喝茶晒太阳，充足自然光'),
  ],
  parent_child: [
    scene('亲子晨起', '清晨卧室，父母叫孩子起床，充足自然光'),
    scene('亲子陪伴', '白天客厅，父母陪孩子搭积木，充足自然光'),
    scene('亲子超市/菜市场', '白天超市，孩子坐在购物车里，充足自然光'),
    scene('亲子户外', '白天公园，父母带孩子骑车，充足自然光'),
    scene('亲子下午茶', '午后餐桌，亲子分享点心，充足自然光'),
    scene('亲子睡前', '傍晚前明亮卧室，父母给孩子讲故事，充足自然光'),
  ],
  friends: [
    scene('朋友午餐', '白天餐厅，朋友围坐聊天，充足自然光'),
    scene('朋友下午茶', '午后咖啡馆，朋友分享甜点，充足自然光'),
    scene('朋友周末出行', '周末郊外小路，朋友结伴徒步，充足自然光'),
    scene('朋友共做', '明亮工作室，朋友一起手作，充足自然光'),
    scene('书店/展览街拍', '白天书店、展览或橱窗前，朋友驻足交流，充足自然光'),
    scene('朋友逛街', '白天商业街，朋友边走边逛，充足自然光'),
  ],
  team: [
    scene('团队办公', '明亮开放办公区，同事讨论工作，充足自然光'),
    scene('团队午餐', '白天员工餐厅，同事一起用餐，充足自然光'),
    scene('团队下午茶', '午后茶水间，同事休息交流，充足自然光'),
    scene('团队头脑风暴', '明亮会议室白板前，同事讨论方案，充足自然光'),
    scene('团队户外团建', '白天户外营地，团队协作活动，充足自然光'),
    scene('团队工作收尾', '傍晚前明亮的办公室，同事整理桌面准备下班，绝非夜景，充足自然光'),
  ],
  classmates: [
    scene('同学课堂', '明亮教室，同学一起听课讨论，充足自然光'),
    scene('同学午餐', '白天食堂，同学结伴用餐，充足自然光'),
    scene('同学图书馆', '白天图书馆长桌，同学一起自习，充足自然光'),
    scene('同学下午茶', '午后校园咖啡馆，同学聊天，充足自然光'),
    scene('同学户外', '白天操场或草坪，同学散步运动，充足自然光'),
    scene('同学节庆', '校园节日白天，同学参加活动，充足自然光'),
  ],
};

export const TRYON_DNA_PROMPT =
  '请分析这张模特参考图，只输出这位模特可用于在其它画面中重建同一人的人物 DNA 文字描述，用中文自然语言、200 字以内，必须覆盖：\n' +
  '1. 性别与大致年龄段；2. 脸型与五官特征（眼型/眉形/鼻型/唇形等可辨识组合）；3. 发型、发色与发质；4. 肤色与肤质倾向；5. 身材/体态与身高观感；6. 气质与表情氛围。\n' +
  '只描述人物本身，不要描述服装、鞋包、背景、道具、品牌或文字；不要输出 JSON、Markdown 或解释性前后缀。';

type Option = { value: string; label: string };
/** Options from a table of labels by value, in the table's order. */
const options = (labels: Record<string, string>): Option[] =>
  Object.entries(labels).map(([value, label]) => ({ value, label }));
/** A control's options: "忽略" first, then the table's. */
const opts = (labels: Record<string, string>): Option[] => options({ ignore: '忽略', ...labels });

export const TRYON_CONTROL_OPTIONS = {
  gender: opts({ female: '女', male: '男', neutral: '中性', child: '儿童' }),
  age: opts({ '18-25': '18-25', '25-35': '25-35', '35-45': '35-45', '45+': '45+' }),
  body: opts({ slim: '纤细', standard: '标准', tall: '高挑', athletic: '健身', plus: '大码' }),
  region: opts({
    asian: '东亚',
    western: '欧美',
    south_asian: '南亚',
    latin: '拉美',
    middle_east: '中东',
    african: '非洲',
    mixed: '多元混血',
  }),
  background: opts({
    white: '白底棚拍',
    gray: '灰底棚拍',
    studio: '摄影棚',
    keep: '保留原场景',
    indoor: '室内生活',
    urban: '城市街区',
    park: '公园户外',
  }),
  shot: opts({ full: '全身', half: '半身', detail: '特写', walking: '行走', sitting: '坐姿' }),
} as const;

export const MODEL_SOURCE_OPTIONS: Option[] = options({
  uploaded: '复用模特',
  none: '生成模特',
  ai_reference: '参考模特',
});

export const PEOPLE_MODE_OPTIONS: Option[] = options({
  single: '单人（默认）',
  couple: '成人双人',
  family: '家庭（父母+孩子）',
  extended_family: '三代同堂',
  parent_child: '亲子',
  friends: '朋友',
  team: '团队/同事',
  classmates: '同学',
});

export const MAIN_PERSON_OPTIONS: Option[] = options({
  first: '自动',
  main_female: '主女性',
  main_male: '主男性',
  main_parent: '主父母',
  main_child: '主孩子',
  main_grandparent: '主长辈',
});

export const MODE_LABELS: Readonly<Record<string, string>> = {
  image_to_image: '复用模特',
  feature_generation: '参考模特',
};

export const optionLabel = (list: readonly Option[], value: string): string =>
  list.find((o) => o.value === value)?.label ?? value;
