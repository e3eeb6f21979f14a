// A storyboard shot for the tests of this folder: every field empty unless given.
import { NO_SHOT_STRATEGIES } from './shotPrompts';
import type { StoryboardShot } from './types';

export function makeShot(fields: Partial<StoryboardShot> = {}): StoryboardShot {
  return {
    id: 'dir-A-1',
    index: 1,
    title: '镜头',
    duration: '6',
    shotType: '产品镜头',
    shotTarget: '',
    modelHint: '',
    selected: true,
    status: 'draft',
    previewFrameDescription: '',
    staticPrompt: '',
    motionPrompt: '',
    ttsText: '',
    backgroundAudio: '',
    timelineRoles: [],
    directorModes: [],
    isWearable: false,
    categoryGroup: 'other',
    ...NO_SHOT_STRATEGIES,
    globalAudioMaster: '',
    timeline: { start: '00:00', end: '', duration: fields.duration ?? '6', transition: '' },
    modelRouting: { shotClass: 'A_simple', reason: '' },
    qualitySummary: '',
    ...fields,
  };
}
