// One typed function per native command of the desktop host, with the command's own argument keys (the
// reply and request records are in commandRecords.ts), and the framework's link opener. Only this module
// calls the host by command name.
import { hostCall } from './ipc';
import type {
  AssembleVideosRequest,
  AssembleVideosResult,
  ComposeFinalVideoRequest,
  ComposeFinalVideoResult,
  FileInfo,
  MixVideoAudioRequest,
  MixVideoAudioResult,
  SaveFileRequest,
  ScanFolderImagesResult,
  ShopFileArgs,
  ShopFolderArgs,
} from './commandRecords';
export type {
  AssembleVideosRequest,
  AssembleVideosResult,
  ComposeFinalVideoRequest,
  ComposeFinalVideoResult,
  ComposeFinalVideoShotRequest,
  FileInfo,
  MixVideoAudioRequest,
  MixVideoAudioResult,
  SaveFileRequest,
  ScanFolderImagesResult,
  ScannedImage,
  ShopFileArgs,
  ShopFolderArgs,
  SkippedImage,
} from './commandRecords';

/** Commands whose reply is raw bytes (they take the host's fast road for bytes when it offers one). */
const BYTES_REPLY = { bytesReply: true } as const;

// The application.
export const quitApp = () => hostCall<null>('quit_app');
export const toggleDevtools = () => hostCall<null>('toggle_devtools');
/** Whether a tray host shows the program's tray icon (a window hidden to the tray can come back). */
export const trayAvailable = () => hostCall<boolean>('tray_available');
export const appVersion = () => hostCall<string>('app_version');
/** The loopback file server's port (0 when it did not start). */
export const getFileServerPort = () => hostCall<number>('get_file_server_port');

// The shop folder.
export const createProjectStructure = (args: { root_path: string }) =>
  hostCall<null>('create_project_structure', args);
export const ensureProjectDirs = (args: { root_path: string; dirs: string[] }) =>
  hostCall<null>('ensure_project_dirs', args);
export const isValidProjectRoot = (args: { path: string }) =>
  hostCall<boolean>('is_valid_project_root', args);

/** Writes a file (atomically) and answers its path. */
export const saveFile = (args: { req: SaveFileRequest }) => hostCall<string>('save_file', args);
/** The file's bytes (a raw reply; an older host answered numbers 0 to 255). */
export const readFile = (args: ShopFileArgs) =>
  hostCall<number[] | Uint8Array>('read_file', args, BYTES_REPLY);
/** A PNG's signature, header, text chunks and end, read without its picture data (a raw reply). */
export const readPngTextChunks = (args: ShopFileArgs) =>
  hostCall<Uint8Array>('read_png_text_chunks', args, BYTES_REPLY);
export const deleteFile = (args: ShopFileArgs) => hostCall<null>('delete_file', args);
export const fileExists = (args: ShopFileArgs) => hostCall<boolean>('file_exists', args);
export const resolveFilePath = (args: ShopFileArgs) => hostCall<string>('resolve_file_path', args);
export const listFiles = (args: ShopFolderArgs) => hostCall<FileInfo[]>('list_files', args);
export const readImageAsDataUrl = (args: ShopFileArgs) => hostCall<string>('read_image_as_data_url', args);
export const readTextFile = (args: { path: string }) => hostCall<string>('read_text_file', args);
export const saveTextFile = (args: { path: string; content: string }) =>
  hostCall<null>('save_text_file', args);

/** Creates a sub-folder and answers its path. */
export const createDirectory = (args: ShopFolderArgs & { dir_name: string }) =>
  hostCall<string>('create_directory', args);
export const listSubdirs = (args: ShopFolderArgs) => hostCall<string[]>('list_subdirs', args);
/** Renames a sub-folder and answers the new path. */
export const renameDirectory = (args: ShopFolderArgs & { old_dir_name: string; new_dir_name: string }) =>
  hostCall<string>('rename_directory', args);
export const deleteDirectoryRecursive = (args: ShopFolderArgs) =>
  hostCall<null>('delete_directory_recursive', args);

export const scanFolderImages = (args: { folder: string; max_bytes?: number }) =>
  hostCall<ScanFolderImagesResult>('scan_folder_images', args);
/** The chosen folder, or null when the picker was cancelled. */
export const pickFolder = () => hostCall<string | null>('pick_folder');
/**
 * Opens a folder (a file is shown selected in its folder). The host's error texts are its own log
 * English; the rejection carries the Chinese text a page shows, the host's text kept as its cause.
 */
export const openPath = (args: { path: string }) =>
  hostCall<null>('open_path', args).catch((e: unknown) => {
    throw new Error(openPathFailureText(e), { cause: e });
  });

/** The Chinese text of a failed `open_path`. */
export function openPathFailureText(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error ?? '');
  if (/[\u3400-\u9fff]/.test(text)) return text;
  if (text.includes('does not exist')) return '打开文件位置失败：该位置已不存在';
  if (text.includes('not running inside the desktop host'))
    return '打开文件位置失败：只有桌面客户端可以打开文件夹';
  return '打开文件位置失败：本机没有可以打开该位置的文件管理器';
}

// Downloads.
/** Downloads into the user's download folder and answers the saved path. */
export const downloadFile = (args: { url: string }) => hostCall<string>('download_file', args);
/** The downloaded bytes (a raw reply). */
export const downloadBytes = (args: { url: string }) =>
  hostCall<Uint8Array>('download_bytes', args, BYTES_REPLY);
export const saveImageWithRename = (args: { source_url: string; original_path: string }) =>
  hostCall<string>('save_image_with_rename', args);

// Video.
export const getFfmpegPath = () => hostCall<string>('get_ffmpeg_path');
export const setFfmpegPath = (args: { path: string }) => hostCall<string>('set_ffmpeg_path', args);
export const assembleVideos = (args: { req: AssembleVideosRequest }) =>
  hostCall<AssembleVideosResult>('assemble_videos', args);
export const mixVideoAudio = (args: { req: MixVideoAudioRequest }) =>
  hostCall<MixVideoAudioResult>('mix_video_audio', args);
export const composeFinalVideo = (args: { req: ComposeFinalVideoRequest }) =>
  hostCall<ComposeFinalVideoResult>('compose_final_video', args);

// Framework commands.
/** Opens an address in the user's default browser (the framework's shell opener). */
export const shellOpen = (path: string) => hostCall<null>('plugin:shell|open', { path });
/** Hides the window "main" (the tray icon brings it back). */
export const hideWindow = () => hostCall<null>('plugin:window|hide', { label: 'main' });
/** Destroys the window "main"; the host's access table refuses it, so callers treat it as a best effort. */
export const destroyWindow = () => hostCall<null>('plugin:window|destroy', { label: 'main' });
/** A known folder of the user ("desktop", "download", "home", ...), optionally with a path inside it. */
export const resolveDirectory = (directory: string, path?: string) =>
  hostCall<string>('plugin:path|resolve_directory', path === undefined ? { directory } : { directory, path });
