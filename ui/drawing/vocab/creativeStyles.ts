// The style presets of the creative expansion: four categories of rows, each a style-guidance sentence the
// language model receives with the prompt.

export interface CreativeStylePreset {
  key: string;
  label: string;
  prompt: string;
}

export interface CreativeStyleCategory {
  key: string;
  label: string;
  presets: readonly CreativeStylePreset[];
}

const rows = (list: Array<[string, string, string]>): CreativeStylePreset[] =>
  list.map(([key, label, prompt]) => ({ key, label, prompt }));

export const CREATIVE_STYLE_PRESETS: readonly CreativeStyleCategory[] = [
  {
    key: 'ecommerce',
    label: '电商各品类',
    presets: rows([
      [
        'ecom_food',
        '美食',
        '美食摄影风格，暖色调，浅景深，诱人光泽，新鲜质感，自然光拍摄，强调食材纹理和温度感，适合餐饮电商',
      ],
      [
        'ecom_fashion',
        '服装',
        '时尚服装大片风格，模特自然姿态，面料垂坠与褶皱清晰，柔和侧光，干净背景，突出版型与质感',
      ],
      [
        'ecom_3c',
        '3C数码',
        '科技产品摄影风格，冷色调金属质感，精准反射高光，深色渐变背景，线条利落，突出工艺与细节',
      ],
      [
        'ecom_appliance',
        '家电',
        '家电场景摄影风格，明亮居家环境，柔和顶光，产品居中稳重，强调做工与使用场景的舒适感',
      ],
      [
        'ecom_beauty',
        '美妆',
        '美妆产品摄影风格，柔光通透，水润光泽，粉嫩或高级色调，细腻膏体与瓶身质感，精致留白',
      ],
      [
        'ecom_home',
        '家居',
        '温馨家居摄影风格，自然窗光，木质与布艺质感，生活化摆设，暖色氛围，突出舒适与品质',
      ],
      ['ecom_jewelry', '珠宝', '珠宝特写风格，黑色或丝绒背景，点光源勾勒切面火彩，金属光泽锐利，奢华高级感'],
      ['ecom_bag', '箱包', '箱包产品摄影风格，皮革纹理清晰，五金件高光，立体造型，简洁场景，突出容量与质感'],
      ['ecom_shoe', '鞋履', '鞋履产品摄影风格，低角度拍摄，鞋面材质与鞋底纹路清晰，动感光线，干净背景'],
      [
        'ecom_watch',
        '手表饰品',
        '腕表与饰品微距风格，表盘细节锐利，金属与蓝宝石镜面反光，深色背景，精密工艺感',
      ],
      [
        'ecom_sport',
        '运动户外',
        '运动户外风格，自然光与动感抓拍，山野或城市运动场景，活力色彩，突出功能与耐用',
      ],
      [
        'ecom_sports_goods',
        '体育器材',
        '体育器材产品风格，结构清晰，材质对比鲜明，场馆或训练场景，力量感与专业感',
      ],
      [
        'ecom_car',
        '汽车用品',
        '汽车用品摄影风格，车内或车旁场景，皮革与塑料质感真实，冷暖对比光，实用与品质并重',
      ],
      [
        'ecom_vehicle',
        '车辆整车',
        '整车广告风格，流线车身反射环境光，低角度透视，道路或展厅场景，速度与力量感',
      ],
      [
        'ecom_mom_baby',
        '母婴用品',
        '母婴产品摄影风格，柔和明亮，浅暖色调，安全温和的材质感，亲子生活场景，干净治愈',
      ],
      ['ecom_pet', '宠物用品', '宠物用品风格，萌宠互动，居家暖光，毛发细节自然，色彩明快，轻松愉悦氛围'],
      [
        'ecom_furniture',
        '家具',
        '家具场景风格，完整空间构图，自然光与氛围灯结合，材质纹理真实，突出尺度与搭配',
      ],
      [
        'ecom_wine',
        '酒水饮品',
        '酒水饮品摄影风格，玻璃通透折射，冷凝水珠，逆光勾边，深色背景，清爽或醇厚氛围',
      ],
      ['ecom_toy', '玩具', '玩具产品风格，高饱和糖果色，趣味场景，柔和阴影，童趣活泼，突出造型与玩法'],
      [
        'ecom_health',
        '个护健康',
        '个护健康产品风格，清洁白绿色调，柔光，洁净质感，浴室或自然元素，专业可信赖',
      ],
      [
        'ecom_renovation',
        '家装建材',
        '家装建材风格，材料纹理特写与空间应用结合，均匀光线，真实质感，突出耐用与美观',
      ],
      ['ecom_office', '办公文具', '办公文具摄影风格，桌面俯拍，整洁构图，中性色调，细节清晰，效率与质感'],
      ['ecom_book', '图书', '图书产品风格，封面平整清晰，书页质感，阅读场景，暖光与安静氛围'],
      ['ecom_musical', '乐器', '乐器产品风格，木纹与金属光泽，舞台或琴房氛围光，细节特写，富有韵律感'],
      ['ecom_medical', '医疗器械', '医疗器械产品风格，洁净冷白光，精准结构展示，专业背景，安全可靠的科技感'],
      ['ecom_underwear', '内衣袜品', '内衣袜品风格，柔软面料质感，肤感自然，柔和光线，简洁背景，舒适贴身'],
      ['ecom_glasses', '眼镜', '眼镜产品风格，镜片通透反光可控，镜框材质清晰，简洁背景或佩戴特写，精致时尚'],
      ['ecom_flower', '鲜花绿植', '鲜花绿植风格，花瓣与叶脉细节，自然光，清新色调，水珠点缀，生机盎然'],
      [
        'ecom_agriculture',
        '农产品',
        '农产品摄影风格，田园或木板背景，新鲜饱满，自然光，泥土与露水细节，原生态质朴',
      ],
    ]),
  },
  {
    key: 'movie',
    label: '电影类',
    presets: rows([
      [
        'movie_cinematic',
        '电影感',
        '电影感画面，宽画幅构图，电影级调色，柔和胶片颗粒，戏剧性光影，叙事氛围浓厚',
      ],
      [
        'movie_noir',
        '黑色电影',
        '黑色电影风格，高对比明暗，低角度布光，粗粝质感，阴影强烈，40年代好莱坞侦探片氛围',
      ],
      ['movie_sci', '科幻电影', '科幻电影风格，冷蓝与霓虹配色，未来建筑与装置，体积光，宏大尺度与科技细节'],
      ['movie_western', '西部片', '西部片风格，荒漠与黄昏暖光，尘土飞扬，粗犷质感，宽广地平线，孤独与豪迈'],
      ['movie_horror', '恐怖片', '恐怖片风格，阴冷低饱和，局部硬光与深重阴影，雾气弥漫，压迫感构图'],
      ['movie_romance', '爱情片', '爱情片风格，柔焦暖光，逆光光晕，浪漫色调，细腻情感表达，温柔氛围'],
      ['movie_war', '战争片', '战争片风格，硝烟与尘土，去饱和色调，手持纪实感，残酷写实，史诗氛围'],
      ['movie_anime', '动画电影', '动画电影风格，明亮通透色彩，细腻背景美术，柔和光影，温暖治愈的叙事感'],
    ]),
  },
  {
    key: 'game',
    label: '游戏类',
    presets: rows([
      ['game_rpg', 'RPG 角色设计', 'RPG 角色设计风格，完整立绘，装备与服饰细节丰富，职业特征鲜明，奇幻光效'],
      ['game_pixel', '像素复古', '像素复古游戏风格，有限调色板，清晰像素边缘，8位或16位画面质感，怀旧趣味'],
      ['game_cyber', '赛博朋克', '赛博朋克游戏风格，霓虹灯光，雨夜街道，高科技与低生活并存，强烈色彩对比'],
      ['game_fantasy', '奇幻世界', '奇幻世界风格，宏伟城堡与魔法景观，史诗光影，丰富色彩，神秘壮丽'],
      [
        'game_steampunk',
        '蒸汽朋克',
        '蒸汽朋克风格，黄铜齿轮与蒸汽管道，维多利亚时代元素，暖金色调，机械细节',
      ],
      ['game_anime', '日系动漫', '日系动漫游戏风格，清晰线稿，赛璐珞上色，明快色彩，角色表情生动'],
      ['game_zombie', '末日生存', '末日生存风格，废墟城市，灰暗色调，破败质感，紧张压抑氛围'],
      ['game_mecha', '机甲科幻', '机甲科幻风格，硬朗装甲结构，机械关节细节，金属涂装磨损，战场光效'],
    ]),
  },
  {
    key: 'classic',
    label: '经典品类',
    presets: rows([
      ['cl_portrait', '人像', '人像摄影风格，柔和主光与轮廓光，肤质细腻，浅景深，情绪自然，构图聚焦人物'],
      ['cl_landscape', '风景', '风景摄影风格，广角构图，黄金时段光线，层次丰富的远近景，色彩自然饱满'],
      ['cl_mechanical', '机械工业', '机械工业风格，金属结构与齿轮细节，冷峻色调，工业灯光，精密与力量感'],
      ['cl_architecture', '建筑', '建筑摄影风格，透视矫正，线条规整，光影勾勒体块，简洁天空背景'],
      ['cl_animal', '动物', '动物摄影风格，毛发与眼神细节，自然栖息环境，抓拍瞬间，生动自然'],
      ['cl_floral', '花卉植物', '花卉植物风格，微距细节，柔和自然光，清新色彩，浅景深虚化背景'],
      ['cl_abstract', '抽象艺术', '抽象艺术风格，几何与色块构成，大胆配色，强烈形式感，富有想象力'],
      ['cl_minimal', '极简主义', '极简主义风格，大面积留白，单一主体，克制配色，干净利落的构图'],
      ['cl_food_art', '美食艺术', '美食艺术风格，精致摆盘，艺术化构图，质感光影，色彩搭配考究'],
      ['cl_retro', '复古怀旧', '复古怀旧风格，褪色胶片色调，颗粒质感，年代感道具，温暖怀旧氛围'],
    ]),
  },
];

/** Every preset in category order. */
export const ALL_CREATIVE_STYLES: readonly CreativeStylePreset[] = CREATIVE_STYLE_PRESETS.flatMap(
  (c) => c.presets,
);

/** The style guidance of a preset key; none for "通用" (an empty or unknown key). */
export function creativeStyleGuidance(key: string | undefined): string | undefined {
  return ALL_CREATIVE_STYLES.find((p) => p.key === key)?.prompt;
}
