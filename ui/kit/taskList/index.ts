// The result list of pages that keep one card per task: its store, the binding of its waiting tasks, the
// result picture of a finished task and the texts the pages show.
export {
  REMOVED_TEXT,
  UNSAVED_TEXT,
  createSaveOnce,
  createTaskListStore,
  galleryEntryId,
  isWaiting,
  randomBase36,
  resultImageOf,
  useLaterSaves,
  useTaskListSync,
  withoutBlobImages,
  type ListTask,
  type SavedResultTask,
  type TaskListSlice,
  type TaskListStoreOptions,
  type TaskListSyncOptions,
  type TaskListUpdate,
} from './taskList';
