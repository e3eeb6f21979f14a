// Narration and music of a direction or a shot: the audio models by kind, the submissions and their
// watchers.
import type { VideoModelRecord } from '../../storyboard';
import {
  buildMusicSubmission,
  buildSpeechSubmission,
  musicModelFor,
  type MusicModelOption,
  type MusicOptions,
} from '../pageModel';
import type { TaskKind, VideoPageTask } from '../pageTypes';
import {
  activeDirectionOf,
  pv,
  removeTask,
  setPv,
  shotById,
  updateDirection,
  updateShot,
} from '../productVideoStore';
import {
  WAITS,
  activeSetShots,
  catalogueModels,
  displayUrlOfPath,
  notify,
  submitFailureText,
} from './pageContext';
import {
  LOST_REPLY_STATUS,
  isPlaceholderId,
  listAndWatch,
  musicTarget,
  speechTarget,
  submitOwnTask,
  watchAsset,
} from './assetTasks';

export async function submitSpeechTask(text: string, label: string, extra: Record<string, unknown>) {
  const s = pv();
  const direction = activeDirectionOf(s);
  const sub = buildSpeechSubmission(text, label, direction, extra);
  if (!s.selectedSpeechModel) throw new Error('请先在后台配置并选择音频/TTS模型');
  const shot = typeof extra.shotId === 'string' ? shotById(extra.shotId) : undefined;
  const directionId = typeof extra.directionId === 'string' ? extra.directionId : undefined;
  const taskId = await submitOwnTask(
    { taskType: 'tts_speech', prompt: sub.prompt, model: s.selectedSpeechModel, extra: sub.extra },
    speechTarget(sub.label, shot, directionId),
  );
  const entry: VideoPageTask = {
    id: taskId,
    label: sub.label,
    status: isPlaceholderId(taskId) ? LOST_REPLY_STATUS : sub.status,
    outputKind: 'internal',
    kind: 'speech',
    ...(extra as Partial<VideoPageTask>),
  };
  listAndWatch(entry, watchSpeechTask);
  return entry;
}

export function watchSpeechTask(submitted: VideoPageTask): Promise<void> {
  return watchAsset(submitted, {
    wait: WAITS.audio,
    failedText: 'TTS生成失败',
    noResultText: 'TTS任务成功但没有返回音频 URL',
    saving: (url) => ({ status: '下载并保存口播音频...', audioRemoteUrl: url }),
    target: (entry) =>
      speechTarget(entry.label, entry.shotId ? shotById(entry.shotId) : undefined, entry.directionId),
    brokenText: 'TTS轮询异常',
    saved: async (entry, url, path) => {
      const saved = { path, url: await displayUrlOfPath(path) };
      const shot = entry.shotId ? shotById(entry.shotId) : undefined;
      removeTask(entry.id);
      if (shot) {
        updateShot(shot.id, { audioRemoteUrl: url, audioLocalPath: saved.path, audioUrl: saved.url });
      } else if (entry.directionId) {
        updateDirection(entry.directionId, {
          audioRemoteUrl: url,
          audioLocalPath: saved.path,
          audioUrl: saved.url,
          globalAudioUrl: saved.url,
        });
      }
    },
  });
}

/** A speech or music entry of the direction that still waits. */
function audioOnItsWay(kind: TaskKind, directionId: string): boolean {
  return pv().tasks.some(
    (t) =>
      t.kind === kind &&
      t.directionId === directionId &&
      !t.shotId &&
      ['已提交', '下载并保存'].some((w) => t.status.includes(w)),
  );
}

export async function handleGenerateTtsForActiveDirection(): Promise<void> {
  const direction = activeDirectionOf(pv());
  if (pv().generatingTts || audioOnItsWay('speech', direction.id))
    return notify('warning', '当前方向的口播正在生成中，未重复提交');
  setPv({ generatingTts: true });
  try {
    await submitSpeechTask(direction.globalTtsScript || direction.adCopy || '', direction.label, {
      directionId: direction.id,
    });
    notify('success', '口播 TTS 已进入全局任务中心');
  } catch (e) {
    notify('error', submitFailureText(e, 'TTS提交失败'));
  } finally {
    setPv({ generatingTts: false });
  }
}

export function musicOptions(): MusicModelOption[] {
  return audioModelGroups().music;
}

export function audioModelGroups() {
  const list = catalogueModels() as Array<VideoModelRecord & Record<string, any>>;
  const audio = list.filter((m) => (m.model_type ?? m.modelType) === 'audio' && m.is_active !== false);
  const option = (m: (typeof audio)[number]): MusicModelOption => ({
    value: String(m.id),
    label: String(m.alias || m.display_name || m.model_name || m.id),
    _modelName: m.model_name,
  });
  const name = (m: (typeof audio)[number]) => String(m.model_name ?? '').toLowerCase();
  const icon = (m: (typeof audio)[number]) => String(m.icon_type ?? '');
  const clone = audio.filter((m) => icon(m) === 'voice_clone' || name(m).includes('clone'));
  const music = audio.filter(
    (m) =>
      !clone.includes(m) && (icon(m) === 'suno' || name(m).includes('music') || name(m).includes('suno')),
  );
  const speech = audio.filter((m) => !clone.includes(m) && !music.includes(m));
  return { clone: clone.map(option), music: music.map(option), speech: speech.map(option) };
}

export async function submitMusicTask(text: string, label: string, options: MusicOptions) {
  const s = pv();
  const model = musicModelFor(options.mode, musicOptions(), s.selectedMusicModel);
  const direction = activeDirectionOf(s);
  const sub = buildMusicSubmission(text, label, options, {
    musicTitle: direction.musicTitle,
    globalMusicLyrics: direction.globalMusicLyrics,
  });
  const taskId = await submitOwnTask(
    {
      taskType: 'tts_speech',
      prompt: sub.prompt,
      model,
      ...(sub.billing_task_id ? { billing_task_id: sub.billing_task_id } : {}),
      extra: sub.extra,
    },
    musicTarget(sub.label, options.directionId),
  );
  const entry: VideoPageTask = {
    id: taskId,
    label: sub.label,
    status: isPlaceholderId(taskId) ? LOST_REPLY_STATUS : sub.status,
    outputKind: 'internal',
    kind: 'music',
    directionId: options.directionId,
  };
  listAndWatch(entry, watchMusicTask);
  return entry;
}

export function watchMusicTask(submitted: VideoPageTask): Promise<void> {
  return watchAsset(submitted, {
    wait: WAITS.audio,
    failedText: '音乐生成失败',
    noResultText: '音乐任务成功但没有返回音频 URL',
    saving: (url) => ({ status: '下载并保存音乐...', audioRemoteUrl: url }),
    target: (entry) => musicTarget(entry.label, entry.directionId),
    brokenText: '音乐轮询异常',
    saved: async (entry, url, path) => {
      const saved = { path, url: await displayUrlOfPath(path) };
      removeTask(entry.id);
      if (entry.directionId)
        updateDirection(entry.directionId, {
          musicRemoteUrl: url,
          musicLocalPath: saved.path,
          musicUrl: saved.url,
          globalMusicUrl: saved.url,
        });
    },
  });
}

export async function handleGenerateMusicForActiveDirection(): Promise<void> {
  const s = pv();
  const d = activeDirectionOf(s);
  const target = activeSetShots().reduce((sum, x) => sum + (Number(x.duration) || 0), 0);
  if (s.generatingMusic || audioOnItsWay('music', d.id))
    return notify('warning', '当前方向的背景音乐正在生成中，未重复提交');
  setPv({ generatingMusic: true });
  try {
    if ((d.musicMode ?? 'inspiration') === 'lyrics') {
      if (!d.musicTitle?.trim()) return notify('warning', '歌词模式需要填写歌曲标题');
      if (!d.globalMusicDesc?.trim()) return notify('warning', '歌词模式请填写歌词正文（背景音乐描述框）');
      if (!d.musicStyleDesc?.trim())
        return notify('warning', '歌词模式需要填写风格情感描述（英文逗号分隔 tags）');
      await submitMusicTask(d.globalMusicDesc, d.label, {
        directionId: d.id,
        mode: 'lyrics',
        musicTitle: d.musicTitle,
        musicStyleDesc: d.musicStyleDesc,
        lyrics: d.globalMusicDesc,
        targetDuration: target,
      });
      notify('success', `歌词模式音乐已提交（目标时长 ${target} 秒）`);
    } else {
      const text = String(d.backgroundAudio || d.globalMusicDesc || '').trim();
      if (!text) return notify('warning', '请先填写背景音乐描述');
      const instrumental = d.musicInstrumental ?? true;
      await submitMusicTask(text, d.label, {
        directionId: d.id,
        mode: 'inspiration',
        musicTitle: d.musicTitle || `${d.label} BGM`,
        musicStyleDesc: d.musicStyleDesc,
        instrumental,
        targetDuration: target,
      });
      notify('success', `灵感模式音乐已提交（目标时长 ${target} 秒，${instrumental ? '纯音乐' : '带人声'}）`);
    }
  } catch (e) {
    notify('error', submitFailureText(e, '音乐提交失败'));
  } finally {
    setPv({ generatingMusic: false });
  }
}
