// Preset selling-point phrases by product group, the group a category falls into, and the list rules the
// editor and the analysis share (at most eight points, repeats of an analysis dropped).

export const MAX_SELLING_POINTS = 8;
export const MAX_SELLING_POINT_LENGTH = 20;

export interface SellingPointGroup {
  key: string;
  label: string;
  phrases: string[];
}

const group = (key: string, label: string, phrases: string): SellingPointGroup => ({
  key,
  label,
  phrases: phrases.split('; '),
});

export const SELLING_POINT_PRESETS: readonly SellingPointGroup[] = [
  group(
    '3c',
    '3C数码',
    '强劲续航 持久在线; 极速快充 碎片满电; 轻薄便携 随身无感; 高清护眼 久看不累; 旗舰芯片 性能拉满; IP68防水 无惧风雨; 降噪通话 声声清晰; 超大内存 随心存; AI智能 越用越懂你; 高刷流畅 丝滑体验; 专业影像 随手出片; 多设备互联 无缝流转; 安全加密 隐私无忧; 散热强劲 冷静应对',
  ),
  group(
    'clothing',
    '服装',
    '高定面料 触感升级; 版型挺括 修饰身形; 透气亲肤 全天舒适; 一衣多穿 轻松百搭; 免烫抗皱 省心打理; 弹力自由 活动无束; 经典设计 永不过时; 立体剪裁 显瘦有型; 自然色系 高级质感; 手工细节 匠心品质; 四季可穿 超长待季; 抗菌除臭 清新一整天',
  ),
  group(
    'home',
    '家居',
    '源头工厂 直供好价; 严选材质 环保无异味; 简约设计 百搭各种家装; 易洁抗污 一擦即净; 静音运行 不扰清净; 智能联动 一键掌控; 防水防潮 经久耐用; 模块化设计 自由组合; 大容量收纳 空间倍增; 安全防倾倒 家人更安心; 恒温舒适 四季如春; 免安装 开箱即用',
  ),
  group(
    'beauty',
    '美妆护肤',
    '天然成分 温和不刺激; 高效保湿 24H水润; 质地轻盈 秒吸收; 敏感肌可用 零负担; 持妆全天 不脱不斑驳; 提亮肤色 素颜也自信; 紧致抗皱 年轻看得见; 控油清透 告别油光; 淡斑亮白 焕亮肌肤; 防晒隔离 日常必备; 补水喷雾 随时充电; 大牌平替 用出贵妇感',
  ),
  group(
    'food',
    '食品',
    '原产地直采 新鲜直达; 0添加 0防腐 吃得放心; 醇正口感 一口入魂; 独立包装 随身携带; 高蛋白低脂 健康轻食; 传统工艺 古法手作; 全网爆款 好吃不贵; 冷链配送 新鲜到家; 多口味组合 满足全家; 开袋即食 懒人必备; 低糖0卡 控糖友好; 有机认证 绿色健康',
  ),
  group(
    'motherbaby',
    '母婴',
    'A类面料 亲肤无刺激; 0荧光剂 安心守护; 加厚保暖 宝宝不感冒; 一拉即穿 穿脱方便; 柔软透气 不闷热; 宽大设计 活动自如; 进口奶源 营养全面; 科学配方 易吸收; 防呛防漏 宝宝爱喝; 温和清洁 呵护娇嫩; 安全圆角 防磕碰; 成长空间 用得久',
  ),
  group(
    'sports',
    '运动户外',
    '专业排汗 干爽不黏身; 四面弹力 极限运动无束缚; 防风防水 全天候守护; 轻量化设计 零负重感; 防滑耐磨 抓地力强; 快速穿脱 一按即锁; 反光安全 夜跑无忧; 压缩支撑 缓解肌肉疲劳; 速干透气 运动更尽兴; 大容量水壶仓 补给方便; 户外防护 UPF50+; 四季通用 一鞋走天下',
  ),
  group(
    'jiaju',
    '家电',
    '一级能效 省电省钱; 变频静音 不扰家人; 大屏触控 操作更简单; 智能互联 远程操控; 高温自清洁 懒人福音; 大容量 一次搞定全家; 超薄嵌入 节省空间; 全域风冷 不结霜; 恒温精控 锁住新鲜; 低音运行 深夜无声; 多重安全保护 用电更放心; 一键智能 老人也能用',
  ),
  group(
    'general',
    '通用',
    '爆款返场 限时特惠; 品质保障 售后无忧; 好评如潮 999+好评; 包邮到家 破损包赔; 限时秒杀 手慢无; 买一送一 超值划算; 7天无理由 放心购; 送礼首选 精美包装; 专利设计 仿冒必究; 大牌同厂 源头好价; 限量发售 抢完即止; 官方正品 假一赔十',
  ),
];

const GROUP_KEYWORDS: [string, string[]][] = [
  ['3c', ['3c', '数码', '手机', '电脑', '电子', '科技']],
  ['clothing', ['服装', '衣服', '服饰', '女装', '男装', '鞋', '包']],
  ['home', ['家居', '家具', '家装', '日用', '厨房']],
  ['beauty', ['美妆', '护肤', '化妆品', '香水']],
  ['food', ['食品', '零食', '饮料', '茶']],
  ['motherbaby', ['母婴', '婴儿', '宝宝', '儿童']],
  ['sports', ['运动', '户外', '健身']],
  ['jiaju', ['家电', '电器', '空调', '冰箱', '洗衣机']],
];

/** The preset group of a category: the first keyword in list order that the text contains, else general. */
export function matchSellingPointGroup(category: string | null | undefined): string {
  const text = (category ?? '').toLowerCase();
  if (text === '') return 'general';
  for (const [key, keywords] of GROUP_KEYWORDS) if (keywords.some((k) => text.includes(k))) return key;
  return 'general';
}

/** The selling points an analysis yields: repeats removed (first kept), at most eight. */
export function analysisSellingPoints(points: readonly unknown[] | null | undefined): string[] {
  const kept: string[] = [];
  for (const p of Array.isArray(points) ? points : []) {
    if (typeof p !== 'string') continue;
    const text = p.trim();
    if (text === '' || kept.includes(text)) continue;
    kept.push(text);
    if (kept.length === MAX_SELLING_POINTS) break;
  }
  return kept;
}

/** A typed point appended (trimmed, repeats allowed); the list unchanged when the text is empty or full. */
export function addTypedSellingPoint(list: readonly string[], text: string): string[] {
  const value = text.trim().slice(0, MAX_SELLING_POINT_LENGTH);
  if (value === '' || list.length >= MAX_SELLING_POINTS) return [...list];
  return [...list, value];
}

/** A picked phrase appended unless already listed or the list is full. */
export function addPickedSellingPoint(list: readonly string[], phrase: string): string[] {
  if (list.includes(phrase) || list.length >= MAX_SELLING_POINTS) return [...list];
  return [...list, phrase];
}
