// Records of the product-video page: a storyboard shot with the page's media fields, a direction with its
// saved narration and music, and an entry of the page's task list.
import type { StoryboardShot, VideoDirection } from '../storyboard';

/** A shot's files in its video set, one per role (videoSet.ts names them). */
export type ShotRole = 'storyboardImage' | 'shotVideo' | 'shotAudio' | 'mixedVideo';
export type RoleFiles = Record<ShotRole, string>;

export type ShotStatus =
  'draft' | 'storyboard_generating' | 'storyboard_done' | 'video_generating' | 'video_done' | 'failed';

export interface PageShot extends StoryboardShot {
  previewLocalPath?: string;
  previewRemoteUrl?: string;
  previewImageUrl?: string;
  storyboardTaskId?: string | number;
  videoTaskId?: string | number;
  videoLocalPath?: string;
  videoPreviewUrl?: string;
  videoRemoteUrl?: string;
  audioLocalPath?: string;
  audioRemoteUrl?: string;
  audioUrl?: string;
  mixedVideoLocalPath?: string;
  mixedVideoUrl?: string;
  previewMode?: 'image' | 'video';
  /** Why the shot's last clip task failed (the row shows it beside a retry). */
  videoError?: string;
  videoSetGroupId?: string;
  videoSetFiles?: RoleFiles;
}

export interface PageDirection extends VideoDirection {
  audioRemoteUrl?: string;
  audioLocalPath?: string;
  audioUrl?: string;
  musicRemoteUrl?: string;
  musicLocalPath?: string;
  musicUrl?: string;
}

/** What a task entry waits for; entries restored from page memory go back to the watcher of their kind. */
export type TaskKind = 'video' | 'speech' | 'music';

export interface VideoPageTask {
  id: string | number;
  label: string;
  status: string;
  error?: string;
  shotId?: string;
  directionId?: string;
  outputKind: 'internal' | 'final_work' | 'manual_editor';
  /** The watcher the entry belongs to (internal entries). */
  kind?: TaskKind;
  remoteUrl?: string;
  audioRemoteUrl?: string;
  videoUrl?: string;
  audioUrl?: string;
  localPath?: string;
  audioLocalPath?: string;
}
