// The update console's service calls: the published version, the update files, publishing and clearing.
export {
  clearPublishedUpdate,
  deleteUpdateFile,
  getUpdateFiles,
  getUpdateInfo,
  publishUpdate,
} from '@core/service/api/system';
