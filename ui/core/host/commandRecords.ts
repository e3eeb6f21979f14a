// The records of the native commands: the replies of the native side and the requests sent under `req`.

/** An entry of a folder listing (`list_files`). */
export interface FileInfo {
  name: string;
  size: number;
  is_dir: boolean;
}

export interface ScannedImage {
  name: string;
  path: string;
  size: number;
}

export interface SkippedImage {
  name: string;
  /** "not_image" or "too_large". */
  reason: string;
}

export interface ScanFolderImagesResult {
  images: ScannedImage[];
  skipped: SkippedImage[];
}

export interface AssembleVideosResult {
  output_path: string;
  mode: string;
  input_count: number;
}

export interface MixVideoAudioResult {
  output_path: string;
  mode: string;
}

export interface ComposeFinalVideoResult {
  output_path: string;
  mode: string;
  input_count: number;
  has_narration: boolean;
  has_background_music: boolean;
}

// Request records (sent under `req`).
export interface SaveFileRequest {
  root_path: string;
  category: string;
  file_name: string;
  /** The bytes; the calling interface sends them as the raw body (a list of numbers 0 to 255 also works). */
  data: Uint8Array | number[];
}

export interface AssembleVideosRequest {
  root_path: string;
  input_paths: string[];
  output_file_name: string;
}

export interface MixVideoAudioRequest {
  root_path: string;
  input_video_path: string;
  input_audio_path: string;
  output_file_name: string;
}

export interface ComposeFinalVideoShotRequest {
  index: number;
  title?: string;
  video_path: string;
  narration_path?: string;
}

export interface ComposeFinalVideoRequest {
  root_path: string;
  shots: ComposeFinalVideoShotRequest[];
  global_narration_path?: string;
  background_music_path?: string;
  output_file_name: string;
  bgm_volume?: number;
  narration_volume?: number;
}

/** The arguments of the commands that address a file of the shop folder. */
export interface ShopFileArgs {
  root_path: string;
  category: string;
  file_name: string;
}

export interface ShopFolderArgs {
  root_path: string;
  category: string;
}
