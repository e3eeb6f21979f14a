// The super detail page's two columns, rendered: the input panel (slots, selling points, ticks, the direction
// editor before and after an analysis, locked models) and the set grid (counts, card states, versions, the
// context menu, a picture that fails to load).
import { act, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, render, settle, typeInto, type Rendered } from '@test/render';
import { DEFAULT_FONT_SETTINGS } from '@kit/controls/fontPrompt';
import { DEFAULT_PRODUCT_FIDELITY } from '@kit/controls/productFidelity';
import { emptyBrief } from './analysisReading';
import { type SuperDetailAnalysis } from './analysis';
import { InputPanel, type InputPanelProps } from './InputPanel';
import { SUPER_KEYS, freshParams, type SuperDetailParams } from './params';
import { SetGrid, type SetGridProps, type SuitePosition } from './SetGrid';

let view: Rendered | undefined;
afterEach(async () => {
  await view?.unmount();
  view = undefined;
});

const byId = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`);
const byText = (text: string, selector = 'button') =>
  [...document.querySelectorAll<HTMLElement>(selector)].find(
    (b) => b.textContent?.replace(/\s/g, '') === text.replace(/\s/g, ''),
  );
const tickBox = (key: string) => byId(`direction-${key}`) as HTMLInputElement;

const analysisWith = (
  briefs: Record<string, Partial<ReturnType<typeof emptyBrief>>>,
): SuperDetailAnalysis => ({
  product: {} as SuperDetailAnalysis['product'],
  brandDNA: {} as SuperDetailAnalysis['brandDNA'],
  directions: Object.fromEntries(Object.entries(briefs).map(([k, b]) => [k, { ...emptyBrief(k), ...b }])),
  selectedParams: {},
});

/** The panel with its form kept in state as the page keeps it; the handlers are spies. */
function mountPanel(over: Partial<InputPanelProps> = {}, form: Partial<SuperDetailParams> = {}) {
  const spies = {
    onSlotFile: vi.fn(),
    onReorder: vi.fn(),
    onBriefEdit: vi.fn(),
    onGenerate: vi.fn(),
    onAnalyze: vi.fn(),
  };
  let current: SuperDetailParams = { ...freshParams(), ...form };
  function Harness() {
    const [f, setF] = useState(current);
    current = f;
    return (
      <InputPanel
        form={f}
        onForm={(patch) => setF((old) => (current = { ...old, ...patch }))}
        llmOptions={[]}
        drawOptions={[]}
        analysisLocked={false}
        drawingLocked={false}
        onClearAnalysis={() => undefined}
        analyzing={false}
        submitting={false}
        slots={['data:image/png;base64,AAAA', '']}
        brandImage=""
        onSlotRemove={() => undefined}
        onBrandFile={() => undefined}
        onBrandRemove={() => undefined}
        onView={() => undefined}
        analysis={null}
        activeKey="kv"
        onActiveKey={() => undefined}
        analysisCost="2 翎币"
        generateCost="24 翎币"
        font={DEFAULT_FONT_SETTINGS}
        onFont={() => undefined}
        fidelity={DEFAULT_PRODUCT_FIDELITY}
        onFidelity={() => undefined}
        onOpenTemplates={() => undefined}
        {...spies}
        {...over}
      />
    );
  }
  return {
    spies,
    form: () => current,
    mount: async () => {
      view = await render(<Harness />);
      await settle();
    },
  };
}

describe('the input panel', () => {
  it('edits the free text before an analysis and the active brief after it', async () => {
    const before = mountPanel({}, { userPrompt: '多拍杯盖' });
    await before.mount();
    const select = byId('direction-select')!;
    expect(select.className).toContain('ant-select-disabled');
    expect(select.textContent).toContain('请先点击AI分析');
    let box = byId('direction-text') as HTMLTextAreaElement;
    expect([box.rows, box.placeholder, box.value]).toEqual([6, '可输入额外描述（可选）', '多拍杯盖']);
    await typeInto(box, '换成木桌');
    expect(before.form().userPrompt).toBe('换成木桌');
    expect((byId('generate') as HTMLButtonElement).disabled).toBe(true);
    await view!.unmount();

    const after = mountPanel(
      { analysis: analysisWith({ kv: { goal: '首屏抓眼', avoid: ['杂乱'] } }) },
      { userPrompt: '多拍杯盖' },
    );
    await after.mount();
    box = byId('direction-text') as HTMLTextAreaElement;
    expect(box.rows).toBe(12);
    expect(box.value).toBe('【目标】首屏抓眼\n【必须避开】杂乱');
    await typeInto(box, '【目标】换个目标');
    expect(after.spies.onBriefEdit).toHaveBeenCalledWith('【目标】换个目标');
    expect(after.form().userPrompt).toBe('多拍杯盖');
    const generate = byId('generate') as HTMLButtonElement;
    expect(generate.disabled).toBe(false);
    expect(generate.textContent).toBe('生成详情页套图（24 翎币）');
    await click(generate);
    expect(after.spies.onGenerate).toHaveBeenCalledTimes(1);
  });

  it('shows the free text for an active direction whose brief is empty', async () => {
    const p = mountPanel({ analysis: analysisWith({ kv: { goal: '' } }) }, { userPrompt: '原始分析文本' });
    await p.mount();
    expect((byId('direction-text') as HTMLTextAreaElement).value).toBe('原始分析文本');
  });

  it('orders the ticked directions by ticking; 全选 and 反选 follow the preset order', async () => {
    const p = mountPanel({}, { structure: ['kv'] });
    await p.mount();
    await click(tickBox('brand'));
    await click(tickBox('scene'));
    await click(tickBox('kv'));
    expect(p.form().structure).toEqual(['brand', 'scene']);
    expect(byId('structure-count')!.textContent).toBe('（勾选决定生成数量: 2张）');
    await click(byText('反选', 'a'));
    expect(p.form().structure).toEqual(SUPER_KEYS.filter((k) => k !== 'brand' && k !== 'scene'));
    await click(byId('select-all'));
    expect(p.form().structure).toEqual([...SUPER_KEYS]);
    expect(byId('structure-count')!.textContent).toBe('（勾选决定生成数量: 20张）');
  });

  it('adds a trimmed selling point once, by Enter or the add button, and removes it by its tag', async () => {
    const p = mountPanel({}, { sellingPoints: ['保温'] });
    await p.mount();
    const input = document.querySelector<HTMLInputElement>('input[placeholder="输入卖点后回车"]')!;
    const enter = () =>
      act(async () => {
        for (const type of ['keydown', 'keyup'])
          input.dispatchEvent(new KeyboardEvent(type, { key: 'Enter', keyCode: 13, bubbles: true }));
      });
    await typeInto(input, '  轻量  ');
    await enter();
    await typeInto(input, '保温');
    await click(document.querySelector('[aria-label="添加卖点"]'));
    await typeInto(input, '   ');
    await enter();
    expect(p.form().sellingPoints).toEqual(['保温', '轻量']);
    expect(input.value).toBe('');
    await click(byId('selling-points')!.querySelector('.ant-tag-close-icon'));
    expect(p.form().sellingPoints).toEqual(['轻量']);
  });

  it('keeps only listed auxiliary goals once the selection changes', async () => {
    const p = mountPanel();
    await p.mount();
    expect(p.form().subGoals).toEqual(['去AI感', '高级摄影感']);
    const box = [...document.querySelectorAll('.ant-checkbox-group label')].find(
      (l) => l.textContent === '强情绪',
    );
    await click(box!.querySelector('input'));
    expect(p.form().subGoals).toEqual(['去AI感', '强情绪']);
  });

  it('hands a chosen file to its slot and a drag between filled slots to the reorder', async () => {
    const p = mountPanel({ slots: ['data:a', 'data:b', 'data:c', ''] });
    await p.mount();
    expect(byId('product-slot-3')!.textContent).toBe('商品图4');
    expect(byId('brand-slot')!.textContent).toBe('品牌参考');
    const file = new File([new Uint8Array([1])], 'x.png', { type: 'image/png' });
    const input = byId('product-slot-3')!.querySelector('input') as HTMLInputElement;
    Object.defineProperty(input, 'files', { value: [file], configurable: true });
    await act(async () => {
      input.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(p.spies.onSlotFile).toHaveBeenCalledWith(3, file);
    const drag = (id: string, type: string, types: string[] = []) =>
      act(async () => {
        const e = new Event(type, { bubbles: true, cancelable: true });
        Object.defineProperty(e, 'dataTransfer', { value: { types } });
        byId(id)!.dispatchEvent(e);
      });
    await drag('product-slot-0', 'dragstart');
    await drag('product-slot-3', 'drop');
    await drag('product-slot-0', 'dragstart');
    await drag('product-slot-2', 'drop', ['Files']);
    expect(p.spies.onReorder).not.toHaveBeenCalled();
    await drag('product-slot-0', 'dragstart');
    await drag('product-slot-2', 'drop');
    expect(p.spies.onReorder.mock.calls).toEqual([[0, 2]]);
  });

  it('shows the analysis and generation states on their buttons', async () => {
    const p = mountPanel({ analyzing: true, submitting: true, analysis: analysisWith({}) });
    await p.mount();
    expect(byId('analyze')!.textContent).toBe('AI自动分析（计算中...）');
    expect(byId('generate')!.textContent).toBe('提交任务中...');
  });

  it('drops the model card and the size selector when both models are locked', async () => {
    const p = mountPanel({ analysisLocked: true, drawingLocked: true });
    await p.mount();
    expect(byId('model-card')).toBeNull();
    expect(document.body.textContent).not.toContain('绘图模型');
    expect(byId('direction-editor')).not.toBeNull();
    await view!.unmount();
    const q = mountPanel({ drawingLocked: true });
    await q.mount();
    expect(byId('model-card')).not.toBeNull();
  });
});

const position = (over: Partial<SuitePosition>): SuitePosition => ({
  positionId: 'kv',
  positionLabel: '首屏KV',
  taskId: '1',
  status: 'queued',
  versions: [],
  currentVersion: 0,
  prompt: '',
  ...over,
});
const version = (url: string, localPath?: string) => ({ url, localPath, createdAt: '', prompt: '' });

function mountGrid(positions: SuitePosition[], displayUrls: Record<string, string> = {}) {
  const spies = {
    onSelectVersion: vi.fn(),
    onToggleVideo: vi.fn(),
    onRegenerate: vi.fn(),
    onEditPrompt: vi.fn(),
    onGenerateVideo: vi.fn(),
    onInpaint: vi.fn(),
    onPreview: vi.fn(),
    onDelete: vi.fn(),
    onMetadata: vi.fn(),
  } satisfies Omit<SetGridProps, 'positions' | 'displayUrls'>;
  return {
    spies,
    mount: async () => {
      view = await render(<SetGrid positions={positions} displayUrls={displayUrls} {...spies} />);
    },
  };
}

const card = (id: string) => byId(`grid-card-${id}`)!;
async function menuOf(id: string): Promise<HTMLElement[]> {
  await act(async () => {
    card(id).dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
  });
  await settle();
  const menus = [...document.querySelectorAll<HTMLElement>('.ant-dropdown:not(.ant-dropdown-hidden)')];
  return [...menus.at(-1)!.querySelectorAll<HTMLElement>('.ant-dropdown-menu-item')];
}

describe('the set grid', () => {
  it('shows "0 张" and the empty text without positions', async () => {
    await mountGrid([]).mount();
    expect(byId('grid-count')!.textContent).toBe('0 张');
    expect(byId('set-grid')!.textContent).toContain('设置参数并生成后，套图将在此显示');
  });

  it('counts the positions by state and shows each card state', async () => {
    const g = mountGrid(
      [
        position({ positionId: 'kv' }),
        position({ positionId: 'scene', positionLabel: '场景A', status: 'running', regenerating: true }),
        position({ positionId: 'brand', positionLabel: '品牌页', status: 'failed', error: '提交失败' }),
        position({
          positionId: 'params',
          positionLabel: '参数页面展示',
          status: 'success',
          versions: [version('', '/shop/a.png')],
        }),
        position({
          positionId: 'craft',
          positionLabel: '细节',
          status: 'success',
          versions: [version('https://r/x.png')],
          generatingVideo: true,
        }),
      ],
      { 'params-0': 'http://127.0.0.1:1/a.png' },
    );
    await g.mount();
    expect(byId('grid-count')!.textContent).toBe('5 张');
    expect(byId('set-grid')!.textContent).toContain('3 进行中');
    expect([byId('grid-success')!.textContent, byId('grid-failed')!.textContent]).toEqual(['✓2', '✗1']);
    expect(card('kv').textContent).toContain('生成中...');
    expect(card('scene').textContent).toContain('重新生成中...');
    expect(card('scene').textContent).not.toContain('生成中...重新');
    expect(card('brand').textContent).toContain('生成失败');
    expect(card('craft').textContent).toContain('视频生成中...');
    // The badge holds the first four characters of the label; a success has its check and picture.
    expect(card('params').textContent).toContain('参数页面');
    expect(card('params').textContent).not.toContain('参数页面展示');
    expect(card('params').querySelector('[title="生成成功"]')).not.toBeNull();
    expect(card('params').querySelector('img')!.getAttribute('src')).toBe('http://127.0.0.1:1/a.png');
    expect(card('craft').querySelector('img')!.getAttribute('src')).toBe('https://r/x.png');
    await click(card('params').querySelector('img'));
    expect(g.spies.onPreview).toHaveBeenCalledTimes(1);
    await click(byText('重试'));
    expect(g.spies.onRegenerate).toHaveBeenCalledWith(expect.objectContaining({ positionId: 'brand' }));
  });

  it('shows a position whose submission is not yet confirmed as "提交确认中", not running or failed', async () => {
    await mountGrid([position({ taskId: '', status: 'unconfirmed' })]).mount();
    expect(card('kv').textContent).toContain('提交确认中正在与后端核对，请勿重试');
    expect(card('kv').textContent).not.toMatch(/生成中|生成失败/);
    expect(byId('set-grid')!.textContent).not.toContain('进行中');
  });

  it('offers the menu of a success, of a failure, and acts on the chosen item', async () => {
    const g = mountGrid([
      position({ status: 'success', versions: [version('https://r/kv.png')], videoUrl: 'https://r/kv.mp4' }),
      position({ positionId: 'brand', positionLabel: '品牌页', status: 'failed' }),
    ]);
    await g.mount();
    let items = await menuOf('kv');
    expect(items.map((i) => i.textContent)).toEqual([
      '全分辨率查看',
      '局部重绘',
      '生成视频',
      '查看视频',
      '编辑提示词',
      '查看元数据',
      '重新生成',
      '删除此图',
    ]);
    await click(items.find((i) => i.textContent === '查看元数据'));
    expect(g.spies.onMetadata).toHaveBeenCalledTimes(1);
    items = await menuOf('brand');
    expect(items.map((i) => i.textContent)).toEqual(['全分辨率查看', '重试（重新生成）', '删除此图']);
    expect(items[0].className).toContain('disabled');
    await click(items[2]);
    expect(g.spies.onDelete).toHaveBeenCalledWith(expect.objectContaining({ positionId: 'brand' }));
    await click(items[1]);
    expect(g.spies.onRegenerate).toHaveBeenCalledWith(expect.objectContaining({ positionId: 'brand' }));
  });

  it('selects a version by its dot and shows the video in video mode', async () => {
    const g = mountGrid([
      position({
        status: 'success',
        versions: [version('https://r/1.png'), version('https://r/2.png')],
        currentVersion: 1,
        videoUrl: 'https://r/kv.mp4',
        isVideoMode: true,
      }),
    ]);
    await g.mount();
    expect(card('kv').querySelector('video')!.getAttribute('src')).toBe('https://r/kv.mp4');
    expect(card('kv').querySelector('img')).toBeNull();
    await click(card('kv').querySelector('[aria-label="版本 1"]'));
    expect(g.spies.onSelectVersion).toHaveBeenCalledWith(expect.objectContaining({ positionId: 'kv' }), 0);
    await click(card('kv').querySelector('button'));
    expect(g.spies.onToggleVideo).toHaveBeenCalledTimes(1);
  });

  it('replaces a picture that fails to load by the red cross and "加载失败"', async () => {
    await mountGrid([position({ status: 'success', versions: [version('https://r/gone.png')] })]).mount();
    await act(async () => {
      card('kv').querySelector('img')!.dispatchEvent(new Event('error'));
    });
    expect(card('kv').querySelector('img')).toBeNull();
    expect(card('kv').textContent).toContain('✗');
    expect(card('kv').textContent).toContain('加载失败');
  });

  it('shows a success whose picture was not saved with its save error', async () => {
    await mountGrid([
      position({
        status: 'success',
        versions: [version('https://r/kv.png')],
        error: '生成成功，但自动保存失败；远程链接可能不可达',
      }),
    ]).mount();
    expect(byId('save-failed-kv')!.textContent).toBe('生成成功，但自动保存失败；远程链接可能不可达');
    expect(card('kv').getAttribute('data-saved')).toBe('no');
  });
});
