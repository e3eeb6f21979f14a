// The shots' clips: the submission of the chosen shots, the watcher that saves each clip into its set, and
// the failure a row shows.
import {
  buildShotVideoPrompt,
  buildVideoReferenceRoles,
  checkPersonaPolicy,
  getCapForModel,
  pickShotReferenceImages,
  readFileAsDataUrl,
  validateDirectionContract,
  validateFrameContracts,
} from '../../storyboard';
import { uploadKeyframe } from '../api';
import { fitShotDurations, withDuration } from '../pageModel';
import type { PageShot, VideoPageTask } from '../pageTypes';
import { addWarnings, pv, removeTask, setBusy, setPv, shotById, updateShot } from '../productVideoStore';
import {
  WAITS,
  activeSetShots,
  allImages,
  catalogueModels,
  displayUrlOfPath,
  notify,
  submitFailureText,
} from './pageContext';
import { mediaBytes, readLocalAsDataUrl } from './mediaFiles';
import {
  LOST_REPLY_STATUS,
  clipTarget,
  isPlaceholderId,
  submitOwnTask,
  watchAsset,
  watched,
} from './assetTasks';
import { forgetDisplayUrls } from './keyframes';
import { cloneGroupId } from '@core/shop/fileNames';

async function keyframeUrlFor(shot: PageShot): Promise<{ url: string; source: string }> {
  if (shot.previewRemoteUrl) {
    try {
      const remote = shot.previewRemoteUrl;
      const dataUrl = remote.startsWith('data:')
        ? remote
        : await readFileAsDataUrl(
            new Blob([(await mediaBytes(remote, '关键帧')) as BlobPart], { type: 'image/png' }),
          );
      const hosted = await uploadKeyframe(dataUrl);
      if (hosted) return { url: hosted, source: 'previewRemoteUrl' };
    } catch (e) {
      console.warn('[图生视频] 关键帧上传失败，改用本地关键帧:', e);
    }
  }
  const local = shot.previewLocalPath ? await readLocalAsDataUrl(shot.previewLocalPath) : '';
  if (local) return { url: local, source: 'previewLocalPath' };
  throw new Error(`分镜 ${shot.index}「${shot.title}」关键帧首图校验失败`);
}

/**
 * The roles of a clip's images. A model that takes one image gets the keyframe alone: no product
 * reference fits, and the roles of the keyframe are all there is to say.
 */
function videoReferenceRoles(keyframe: string, products: string[], styles: string[]) {
  if (products.length === 0) return [{ url: keyframe, type: 'keyframe' as const, weight: 1 }];
  return buildVideoReferenceRoles(keyframe, products, styles);
}

/** A shot whose clip is being submitted or waited for. */
function clipOnItsWay(shot: PageShot): boolean {
  if (pv().submitting[shot.id]) return true;
  return pv().tasks.some(
    (t) =>
      t.shotId === shot.id &&
      t.outputKind === 'internal' &&
      (t.kind ?? 'video') === 'video' &&
      ['已提交', '下载并保存', '生成中'].some((w) => t.status.includes(w)),
  );
}

export async function handleSubmit(shotId?: string): Promise<void> {
  const s = pv();
  let shots: PageShot[];
  if (shotId) {
    const one = shotById(shotId);
    if (!one) return notify('error', '分镜不存在');
    shots = [one];
  } else {
    shots = activeSetShots().filter((x) => x.selected);
    if (shots.length === 0) return notify('warning', '请先在当前分镜表中勾选至少一个镜头');
  }
  if (allImages().length === 0) return notify('warning', '请先上传至少一张商品/参考图');
  // A clip already on its way is never paid for a second time by another press.
  const running = shots.filter((x) => clipOnItsWay(x));
  if (running.length > 0) {
    notify('warning', `${running.map((x) => `分镜 ${x.index}`).join('、')} 的视频正在生成中，未重复提交`);
    shots = shots.filter((x) => !running.includes(x));
    if (shots.length === 0) return;
  }
  const dirId = shots[0].id.split('-')[0];
  const direction = s.directions.find((d) => d.id === dirId) ?? s.cloneDirections.find((d) => d.id === dirId);
  if (direction) {
    addWarnings(
      validateDirectionContract(direction, shots, 'submit').map(
        (i) => `[${i.code}] 方向「${direction.label}」：${i.message}`,
      ),
    );
  }
  addWarnings(checkPersonaPolicy(shots[0].personaPolicy, shots).map((i) => i.message));
  const frameIssues = validateFrameContracts(shots);
  if (frameIssues.length > 0)
    notify(
      'warning',
      `分镜存在 ${frameIssues.length} 项提示，仍继续提交：${frameIssues.map((i) => i.message).join('；')}`,
    );
  for (const x of shots) setBusy('submitting', x.id, true);
  if (!shotId) setBusy('submitting', '__batch__', true);
  const models = catalogueModels();
  const { fixes, warning } = fitShotDurations(shots, s.selectedVideoModel, models);
  if (warning) notify('warning', warning);
  const groupId = cloneGroupId();
  const entries: VideoPageTask[] = [];
  try {
    for (let i = 0; i < fixes.length; i++) {
      const { shot: original, duration } = fixes[i];
      try {
        const keyframe = await keyframeUrlFor(original);
        const model = original.modelHint || s.selectedVideoModel;
        const cap = getCapForModel(model, models);
        const refs = pickShotReferenceImages(Math.max(0, cap.maxImages - 1), s.productImages, s.refImages);
        const products = refs.filter((r) => r.type === 'product').map((r) => r.url);
        const styles = refs.filter((r) => r.type === 'style').map((r) => r.url);
        const shot = withDuration(original, duration);
        const images = [keyframe.url, ...refs.map((r) => r.url)];
        const taskId = await submitOwnTask(
          {
            taskType: 'image_to_video',
            prompt: buildShotVideoPrompt(shot),
            model,
            images,
            extra: {
              mode: 'video_clone',
              direction_id: shot.id,
              direction_label: shot.title,
              duration,
              aspectRatio: s.ratio,
              resolution: s.resolution,
              group_id: groupId,
              shot_id: shot.id,
              shot_index: shot.index,
              shot_count: shots.length,
              reference_images: videoReferenceRoles(keyframe.url, products, styles),
              params: {
                shotType: shot.shotType,
                timelineRoles: shot.timelineRoles,
                personaPolicy: shot.personaPolicy,
                staticPrompt: shot.staticPrompt,
                motionPrompt: shot.motionPrompt,
                ttsText: shot.ttsText,
                backgroundAudio: shot.backgroundAudio,
                audioStrategy: shot.audioStrategy,
                globalAudioMaster: shot.globalAudioMaster,
                rhythmStrategy: shot.rhythmStrategy,
                cameraStrategy: shot.cameraStrategy,
                timelineStrategy: shot.timelineStrategy,
                timelineTransition: shot.timeline?.transition,
                directorModes: shot.directorModes,
                proofStrategy: shot.proofStrategy,
                frameContract: shot.frameContract,
                effectiveDuration: duration,
                previewFrameDescription: shot.previewFrameDescription,
                keyframeImageIndex: 0,
                referenceImageCount: images.length - 1,
                imageRoles: ['keyframe', ...refs.map((r) => `${r.type}_reference`)],
                keyframeSource: keyframe.source,
                phase: 'phase6a_storyboard_ready_for_video_shot',
              },
            },
          },
          clipTarget(shot),
        );
        entries.push({
          id: taskId,
          label: `${shot.index}. ${shot.title}`,
          status: isPlaceholderId(taskId) ? LOST_REPLY_STATUS : '已提交，等待 RunningHub 生成',
          shotId: shot.id,
          outputKind: 'internal',
          kind: 'video',
        });
        updateShot(shot.id, { videoTaskId: taskId, status: 'video_generating', videoError: undefined });
      } catch (e) {
        const rest = fixes.slice(i);
        for (const r of rest) updateShot(r.shot.id, { status: 'draft' });
        // The seller learns which shots went out and which did not (a session that expired mid-run too).
        notify(
          'error',
          `${submitFailureText(e)}（${rest.map((r) => `分镜 ${r.shot.index}`).join('、')} 未提交，已提交的镜头继续生成）`,
        );
        break;
      }
    }
  } finally {
    if (entries.length > 0) {
      setPv((st) => ({ tasks: [...[...entries].reverse(), ...st.tasks] }));
      for (const entry of entries) {
        watched.add(String(entry.id));
        void watchVideoTask(entry);
      }
      notify('success', '视频生成任务已进入全局任务中心');
    }
    for (const x of shots) setBusy('submitting', x.id, false);
    setBusy('submitting', '__batch__', false);
  }
}

export function watchVideoTask(submitted: VideoPageTask): Promise<void> {
  return watchAsset(submitted, {
    wait: WAITS.media,
    failedText: '生成失败',
    noResultText: '任务成功但没有返回视频 URL',
    saving: (url) => ({ status: '下载并保存到本地图库...', remoteUrl: url }),
    target: (entry) =>
      entry.shotId && shotById(entry.shotId)
        ? clipTarget(shotById(entry.shotId)!)
        : { asset: 'clip', label: entry.label },
    brokenText: '轮询异常',
    saved: async (entry, url, path) => {
      const shot = entry.shotId ? shotById(entry.shotId) : undefined;
      removeTask(entry.id);
      if (shot) {
        updateShot(shot.id, {
          videoTaskId: entry.id,
          videoLocalPath: path,
          videoPreviewUrl: await displayUrlOfPath(path),
          videoRemoteUrl: url,
          status: 'video_done',
          videoError: undefined,
        });
        forgetDisplayUrls(shot.id);
      }
    },
    failed: clipFailed,
  });
}

/** A clip that will not come: its row shows the failure and its reason, and may be generated again. */
function clipFailed(entry: VideoPageTask, error: string): void {
  const shot = entry.shotId ? shotById(entry.shotId) : undefined;
  if (!shot || String(shot.videoTaskId) !== String(entry.id)) return;
  updateShot(shot.id, { status: 'failed', videoError: error });
  notify('error', `分镜 ${shot.index}「${shot.title}」视频生成失败：${error}`);
}
