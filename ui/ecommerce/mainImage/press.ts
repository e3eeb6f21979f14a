// A press of the generate button and what follows it: one drawing task per direction and size, the running
// entries written into the studio's store (so a press outlives the page and its tasks are bound again on
// return), each finished task's images saved into the feature's gallery folder with their metadata, the
// manual save and the download of all results.

import { create } from 'zustand';
import { useStore } from '@core/session/store';
import { TASK_CANCELLED_EVENT } from '@core/tasks/pollTask';
import { clearPollGroup, getPollGroups, registerPollGroup } from '@core/tasks/pollPersistence';
import { isTerminalStatus, type RunningTask } from '@core/tasks/runningTask';
import { saveTaskOnce } from '@core/tasks/taskLedger';
import { showToast } from '@core/tasks/taskToast';
import { submitTask, type SubmitTaskInput, type SubmitTaskResult } from '@core/tasks/unifiedSubmit';
import { DEFAULT_PRODUCT_FIDELITY, type ProductFidelityOptions } from '@kit/controls/productFidelity';
import { buildDrawingRequest } from '@kit/drawing/sizes';
import { downloadFile } from '@media/fileSystem/download';
import { saveBlob } from '@core/host/browserDownload';
import { saveImage } from '@media/fileSystem/saveImage';
import { errorMessageText, serviceErrorText } from '@core/service/errors';
import { buildCopywritingBody, generateMainImageCopy, mergeCopywriting } from './copy';
import { buildFinalMainImagePrompt, pressNegativePrompt, type FinalPromptState } from './prompt';
import {
  nominalSize,
  pressSizes,
  selectedRatio,
  useMainImageStore,
  type MainImageResult,
  type MainImageState,
} from './state';
import { buildStrategyBrief, formatStrategyBrief, strategyLabel } from './strategies';
import { onAnalysisComplete } from './studioActions';
import { mainImageDownloadName } from '@core/shop/fileNames';

export const MULTI_SIZE_RATIOS: readonly string[] = Object.freeze(['1:1', '3:4', '4:3', '16:9', '9:16']);
export const MAIN_IMAGE_ROUTE = '/ecommerce/main-image';
export const POLL_PAGE = 'main-image';
export const DOWNLOAD_PAUSE_MS = 300;

/** Page state that is not persisted but outlives one render: fidelity options and the saving flag. */
interface PressActivity {
  fidelity: ProductFidelityOptions;
  saving: boolean;
}

const freshFidelity = (): ProductFidelityOptions => ({
  ...DEFAULT_PRODUCT_FIDELITY,
  scaleControl: { ...DEFAULT_PRODUCT_FIDELITY.scaleControl },
  scaleRefs: [],
});

export const usePressActivity = create<PressActivity>()(() => ({ fidelity: freshFidelity(), saving: false }));

/** Back to the defaults, as at every mount and at the page reset. */
export function resetPressActivity(): void {
  usePressActivity.setState({ fidelity: freshFidelity(), saving: false });
}

/** The page state the prompt assembly reads, from the studio's store. */
export function finalPromptState(state: MainImageState = useMainImageStore.getState()): FinalPromptState {
  return {
    product: state.product,
    strategy: state.strategy,
    posterMode: state.output.posterMode,
    userPrompt: state.output.userPrompt,
    fontConfig: state.fontConfig,
    fidelity: usePressActivity.getState().fidelity,
  };
}

/** The brief of a direction built anew from the current product, strategy and poster mode. */
export function regenerateBrief(key: string, state: MainImageState = useMainImageStore.getState()): string {
  return formatStrategyBrief(buildStrategyBrief(state.product, state.strategy, key, state.output.posterMode));
}

/** The stored brief of a direction, or a fresh one when it has none (or an empty one). */
export function briefFor(key: string, state: MainImageState = useMainImageStore.getState()): string {
  const stored = state.output.strategyPrompts[key];
  return typeof stored === 'string' && stored !== '' ? stored : regenerateBrief(key, state);
}

// A completed analysis gives every selected direction a fresh brief, replacing edits; this runs also
// while the page is away, since the analysis writes into the store.
onAnalysisComplete(() => {
  const state = useMainImageStore.getState();
  const prompts: Record<string, string> = {};
  for (const key of state.output.abKeys) prompts[key] = regenerateBrief(key, state);
  state.patchOutput({ strategyPrompts: prompts });
});

/** "一键生成文案": the service writes the copy, merged over the current one with copy switched on. */
export async function generateCopyFromAnalysis(
  request: typeof generateMainImageCopy = generateMainImageCopy,
): Promise<void> {
  const { product, strategy } = useMainImageStore.getState();
  try {
    const reply = await request(buildCopywritingBody(product, strategy));
    useMainImageStore.getState().patchStrategy((s) => ({ copy: mergeCopywriting(s.copy, reply) }));
    showToast('success', '文案已由语言模型生成');
  } catch (e) {
    // An expired login is reported by the service client itself.
    if ((e as { response?: { status?: number } })?.response?.status === 401) return;
    showToast('error', serviceErrorText(e, '文案生成失败'));
  }
}

/** The ids of the latest press, for the cancel event. */
let latestPressIds = new Set<string>();

export function isLatestPressTask(taskId: unknown): boolean {
  return latestPressIds.has(String(taskId));
}

// A cancelled task of the latest press ends the press's busy state (also while the page is away); the
// entry itself stays.
if (typeof window !== 'undefined')
  window.addEventListener(TASK_CANCELLED_EVENT, (e) => {
    const taskId = (e as CustomEvent<{ taskId?: unknown }>).detail?.taskId;
    if (isLatestPressTask(taskId)) useMainImageStore.getState().setMembers({ generating: false });
  });

interface PlannedTask {
  key: string;
  ratio: string;
  label: string;
  input: SubmitTaskInput;
}

/** Builds every task of a press; a refused prompt throws before anything is submitted. */
function planPress(state: MainImageState): PlannedTask[] {
  const { product, strategy, output } = state;
  const imageUrl = product.image!.url;
  const negative = pressNegativePrompt(strategy, state.customNegative);
  const sizes = pressSizes(output);
  const resolution = output.sizeValue?.resolution;
  const prompts = output.abKeys.map((key) =>
    buildFinalMainImagePrompt(finalPromptState(state), key, briefFor(key, state)),
  );
  const planned: PlannedTask[] = [];
  output.abKeys.forEach((key, k) => {
    for (const ratio of sizes) {
      const extra = { negative_prompt: negative, image_url: imageUrl };
      const request = buildDrawingRequest(prompts[k], product.drawingModel, { ratio, resolution }, extra);
      planned.push({
        key,
        ratio,
        label: sizes.length > 1 ? `${strategyLabel(key)}-${ratio}` : strategyLabel(key),
        input: {
          taskType: 'main_image',
          billing_task_id: 'main_image',
          prompt: request.prompt,
          model: request.model || product.drawingModel,
          ...(request.width !== undefined ? { width: request.width } : {}),
          ...(request.height !== undefined ? { height: request.height } : {}),
          count: 1,
          images: [imageUrl],
          sizeValue: { ratio: request.aspect_ratio, resolution: request.resolution },
          extra,
          // Saved by the runtime into the feature's folder with this metadata when the studio is not
          // there (left, or the window reloaded).
          savePlan: {
            kind: 'gallery',
            page: MAIN_IMAGE_ROUTE,
            route: MAIN_IMAGE_ROUTE,
            metadata: imageMetadata(request.prompt, ratio, state),
          },
        },
      });
    }
  });
  return planned;
}

/**
 * Submits one task per selected direction and size, all at once, and replaces the results by one running
 * entry per submitted task. `generating` is false again at the end, whatever happened.
 */
export async function submitMainImages(
  submit: (input: SubmitTaskInput) => Promise<SubmitTaskResult> = submitTask,
): Promise<void> {
  const state = useMainImageStore.getState();
  if (!state.product.image?.url) {
    showToast('warning', '请先上传商品图');
    return;
  }
  if (state.output.abKeys.length === 0) {
    showToast('warning', '至少选择 1 个策略方向');
    return;
  }
  state.setMembers({ generating: true });
  try {
    let planned: PlannedTask[];
    try {
      planned = planPress(state);
    } catch (e) {
      showToast('error', errorMessageText(e, '提示词组装失败'));
      return;
    }
    const settled = await Promise.allSettled(planned.map((p) => submit(p.input)));
    const submitted = planned
      .map((p, i) => {
        const s = settled[i];
        return s.status === 'fulfilled' && s.value.taskId ? { ...p, taskId: s.value.taskId } : null;
      })
      .filter((p): p is PlannedTask & { taskId: number | string } => p !== null);
    if (submitted.length === 0) {
      showToast('error', '提交失败：没有任务成功创建');
      return;
    }
    latestPressIds = new Set(submitted.map((s) => String(s.taskId)));
    showToast('info', `已并行提交 ${submitted.length} 个任务，单张完成即自动显示`);
    registerPollGroup(
      POLL_PAGE,
      submitted.map((s) => s.taskId),
      { abKeys: [...state.output.abKeys], labels: submitted.map((s) => s.label) },
    );
    useMainImageStore.getState().setMembers({
      results: submitted.map((s): MainImageResult => ({
        id: `${s.taskId}-0`,
        taskId: s.taskId,
        url: '',
        label: s.label,
        prompt: s.input.prompt ?? '',
        ratio: s.ratio,
        status: 'running',
      })),
    });
    showToast('success', `已提交 ${submitted.length} 个任务，完成后自动显示`);
  } finally {
    useMainImageStore.getState().setMembers({ generating: false });
  }
}

/** The prompt recorded for a result without one: the final prompt without a direction (empty if refused). */
function promptWithoutStrategy(state: MainImageState): string {
  try {
    return buildFinalMainImagePrompt(finalPromptState(state));
  } catch {
    return '';
  }
}

/** The metadata of a saved image: its prompt, the custom negative text, model, nominal size, typography. */
export function imageMetadata(
  prompt: string,
  ratio: string | undefined,
  state: MainImageState,
): Record<string, string> {
  const meta: Record<string, string> = { prompt };
  if (state.customNegative.trim() !== '') meta.negative_prompt = state.customNegative;
  if (state.product.drawingModel) meta.model = state.product.drawingModel;
  const size = nominalSize(ratio ?? selectedRatio(state.output));
  meta.size = `${size.width}x${size.height}`;
  if (state.fontConfig?.enabled) meta.font_config = JSON.stringify(state.fontConfig);
  return meta;
}

function decodeBase64(text: string): Uint8Array {
  const body = text.includes(',') && text.startsWith('data:') ? text.slice(text.indexOf(',') + 1) : text;
  const binary = atob(body);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Saves the inputs one after another; each input's own path, or undefined where it failed. */
async function saveEach(
  root: string,
  inputs: Array<string | Uint8Array>,
  metadata: Record<string, string>,
  onTarget?: (path: string) => void,
): Promise<Array<string | undefined>> {
  const paths: Array<string | undefined> = [];
  for (const [i, input] of inputs.entries()) {
    try {
      paths.push(
        await saveImage({
          rootPath: root,
          ...(typeof input === 'string' ? { imageUrl: input } : { imageData: input }),
          route: MAIN_IMAGE_ROUTE,
          metadata,
          ...(onTarget ? { onTarget } : {}),
        }),
      );
    } catch (e) {
      console.warn('[MainImage] 第' + (i + 1) + '张保存失败:', e);
      paths.push(undefined);
    }
  }
  return paths;
}

const taskEntries = (results: MainImageResult[], id: string) =>
  results.filter((r) => String(r.taskId) === id);

/** Tasks whose success is being handled now; a second notice for one of them changes nothing. */
const handling = new Set<string>();

/**
 * A finished task: its images (the decoded Base64 ones when there are any, else the URLs) saved into the
 * gallery folder, and its entries replaced by one success entry per image, at the end of the list.
 */
export async function applyTaskSuccess(task: RunningTask, label: string, prompt: string): Promise<void> {
  const rawId = task.id ?? (task as { taskId?: unknown }).taskId;
  if (rawId === undefined || rawId === null || rawId === '') return;
  const id = String(rawId);
  const current = taskEntries(useMainImageStore.getState().results, id);
  if (current.some((r) => r.status === 'success' && r.localPath)) return;
  if (handling.has(id)) return;
  const urls = (task.resultData?.imageUrls ?? []).filter((u) => typeof u === 'string' && u !== '');
  const base64 = (task.resultData?.base64Data ?? []).filter((b) => typeof b === 'string' && b !== '');
  const inputs: Array<string | Uint8Array> = base64.length > 0 ? base64.map(decodeBase64) : urls;
  if (inputs.length === 0) return;
  handling.add(id);
  try {
    const ratio = current.find((r) => r.ratio)?.ratio;
    const root = useStore.getState().currentProject?.rootPath;
    let paths: Array<string | undefined> = [];
    if (root) {
      try {
        const latest = useMainImageStore.getState();
        const metadata = imageMetadata(prompt || promptWithoutStrategy(latest), ratio, latest);
        // Once per task: the runtime's save (the studio was away) or an earlier one answers its paths.
        let own: Array<string | undefined> | null = null;
        const saved = await saveTaskOnce(rawId as string | number, async (save) => {
          own = await saveEach(root, inputs, metadata, save.noteTarget);
          return own.filter((p): p is string => !!p);
        });
        paths = own ?? saved ?? [];
      } catch (e) {
        console.warn('[MainImage] 全局物化保存失败:', e);
      }
    }
    const entries = inputs.map((input, n): MainImageResult => {
      const url = typeof input === 'string' ? input : (urls[n] ?? '');
      const path = paths[n];
      return {
        id: `${id}-${n}`,
        taskId: rawId as string | number,
        url,
        sourcePath: path ?? url,
        ...(path ? { localPath: path } : {}),
        label,
        prompt,
        ...(ratio ? { ratio } : {}),
        status: 'success',
      };
    });
    const store = useMainImageStore.getState();
    store.setMembers({ results: [...store.results.filter((r) => String(r.taskId) !== id), ...entries] });
    settlePollGroups();
  } finally {
    handling.delete(id);
  }
}

/** A failed task: its entries failed with "生成失败", and `generating` cleared. */
export function applyTaskFailure(taskId: unknown): void {
  const id = String(taskId);
  const store = useMainImageStore.getState();
  store.setMembers({
    generating: false,
    results: store.results.map((r) =>
      String(r.taskId) === id ? { ...r, status: 'failed', errorMessage: '生成失败' } : r,
    ),
  });
  settlePollGroups();
}

/** Removes the page's poll groups whose tasks have all settled (none of them is running any more). */
export function settlePollGroups(): void {
  const results = useMainImageStore.getState().results;
  for (const group of getPollGroups(POLL_PAGE)) {
    const open = group.taskIds.some((t) =>
      taskEntries(results, String(t)).some((r) => r.status === 'running'),
    );
    if (!open) clearPollGroup(group.id);
  }
}

export const BACKGROUND_GROUPS_TEXT = (n: number, m: number) =>
  `检测到 ${n} 组未完成的生成任务（${m} 个仍在生成），完成后自动保存到功能库，无需重新生成`;

/**
 * At mount: the page's unfinished groups. A group whose tasks the page still shows (it was left and
 * revisited) is kept, and its entries are bound again; nothing is said. A group the page no longer shows
 * (a reload emptied it) is reported with its tasks that are still unfinished or unsaved, which the task
 * runtime saves into the gallery folder, and then forgotten. Asking the seller to press generate again
 * would pay twice for work that is still under way.
 */
export function reportPollGroups(): void {
  const groups = getPollGroups(POLL_PAGE);
  if (groups.length === 0) return;
  const total = groups.reduce((n, g) => n + g.taskIds.length, 0);
  console.info(`[PollResume] 发现 ${groups.length} 组未完成的主图生成任务，共 ${total} 个任务`);
  const shown = new Set(useMainImageStore.getState().results.map((r) => String(r.taskId)));
  const running = new Map(useStore.getState().runningTasks.map((t) => [String(t.id), t]));
  let away = 0;
  let open = 0;
  for (const g of groups) {
    if (g.taskIds.some((t) => shown.has(String(t)))) continue;
    clearPollGroup(g.id);
    const unfinished = g.taskIds.filter((t) => {
      const task = running.get(String(t));
      return (
        !!task && (!isTerminalStatus(task.status) || (task.status === 'success' && !isSavedResult(task)))
      );
    });
    if (unfinished.length === 0) continue;
    away++;
    open += unfinished.length;
  }
  if (away > 0) showToast('info', BACKGROUND_GROUPS_TEXT(away, open));
}

const isSavedResult = (task: RunningTask) => {
  const data = task.resultData;
  return !!data && (data.saved === true || (Array.isArray(data.savedPaths) && data.savedPaths.length > 0));
};

/** "收藏/入库": saves the results not yet saved, grouped by prompt; without a shop it downloads them. */
export async function saveResultsToGallery(): Promise<void> {
  const state = useMainImageStore.getState();
  if (state.results.length === 0) {
    showToast('warning', '没有可保存的生成结果');
    return;
  }
  if (state.results.every((r) => r.localPath)) {
    showToast('success', `缓存中的 ${state.results.length} 张图片已在功能库中`);
    return;
  }
  usePressActivity.setState({ saving: true });
  try {
    const root = useStore.getState().currentProject?.rootPath;
    if (!root) {
      await downloadAllResults();
      return;
    }
    const groups = new Map<string, MainImageResult[]>();
    for (const r of state.results) {
      if (r.localPath) continue;
      const prompt = r.prompt || promptWithoutStrategy(state);
      groups.set(prompt, [...(groups.get(prompt) ?? []), r]);
    }
    const savedByUrl = new Map<string, string>();
    for (const [prompt, members] of groups) {
      const urls = [...new Set(members.map((r) => r.url).filter((u) => u !== ''))];
      const paths = await saveEach(root, urls, imageMetadata(prompt, members[0].ratio, state));
      urls.forEach((u, i) => paths[i] && savedByUrl.set(u, paths[i] as string));
    }
    const latest = useMainImageStore.getState();
    let saved = 0;
    latest.setMembers({
      results: latest.results.map((r) => {
        const path = !r.localPath ? savedByUrl.get(r.url) : undefined;
        if (!path) return r;
        saved++;
        return { ...r, localPath: path, sourcePath: path };
      }),
    });
    if (saved > 0) showToast('success', `已保存 ${saved} 张到功能库`);
  } catch (e) {
    console.warn('[MainImage] 保存失败', e);
    showToast('error', errorMessageText(e, '保存失败'));
  } finally {
    usePressActivity.setState({ saving: false });
  }
}

const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** "下载": every result with a URL offered as a download, 300 ms apart; a failure is logged and skipped. */
export async function downloadAllResults(
  fetchBytes: (address: string) => Promise<Uint8Array> = downloadFile,
): Promise<void> {
  const results = useMainImageStore.getState().results;
  if (results.length === 0) {
    showToast('warning', '没有可下载的结果');
    return;
  }
  let count = 0;
  for (const [i, r] of results.entries()) {
    if (r.url) {
      try {
        saveBlob(
          new Blob([(await fetchBytes(r.url)) as BlobPart], { type: 'image/png' }),
          mainImageDownloadName(r.taskId, i),
        );
        count++;
      } catch (e) {
        console.warn(`[Download] 第${i + 1}张下载失败:`, e);
      }
    }
    if (i < results.length - 1) await pause(DOWNLOAD_PAUSE_MS);
  }
  showToast('success', `已下载 ${count} 张主图`);
}
