// The set engine behind every set page: one drawing task per position, all submitted together and waited
// for together, each result saved into the page's gallery folder as it arrives and registered in the set's
// manifest; resuming after a remount or a reload, regenerating one position in place, registering an
// inpainted picture, saving a set again and removing a slot. A page gives its differences as a profile
// (constants, the submission of one position, naming, metadata, policies); the engine holds the current
// set ("board") that the page shows.
//
// Rules that hold for every page:
// - every write of a set file goes through the one set-file writer of the media library (one queue per
//   file, merged onto the file's header); a result's picture is saved and its slot marked "success" with
//   its file name in one step of that queue;
// - task ids are held and compared as decimal text;
// - every submission records its save plan in the task ledger (kind "set-slot": set, slot, folder, naming,
//   metadata) and the engine claims its save for the life of the document, so the runtime never saves it
//   elsewhere while the engine can; each result is saved through the ledger's gate, exactly once, by the
//   engine or, once the claims are gone (a reload), by the runtime's "set-slot" saver into the same slot;
//   the unfinished positions of every run are kept under a local key that the reload reset leaves alone,
//   and are finished (or found saved) into their set after a reload;
// - a run started later makes an earlier one stop changing the list, but the earlier run still saves what
//   it was paid for into its own set;
// - Base64 results are saved and shown from a blob address; no data address is kept in the list.
//
// The parts live in engine/: the records and the profile (types), the policies as strategies the profile
// chooses (policies), the shared state and set-file access (core), a run, a regeneration, the finishing of
// one position, lost receipts, resuming, inpaint registration and saving again.
import { createCore } from './engine/core';
import { idText, makeGroupId } from './engine/helpers';
import { registerInpaint } from './engine/inpaint';
import { regenerate } from './engine/regenerate';
import { resume, resumeOpenSets } from './engine/resume';
import { generate } from './engine/run';
import { removeSlot, saveToWorks } from './engine/saveAgain';
import type { SetEngine, SetEngineProfile } from './engine/types';

export * from './engine/types';
export { baseName, firstResult, isSafeGroupId, makeGroupId } from './engine/helpers';
export { OPEN_SETS_PREFIX } from './engine/openSets';

export function createSetEngine(profile: SetEngineProfile): SetEngine {
  const core = createCore(profile);
  return {
    profile,
    board: core.board,
    background: core.background,
    categoryPath: core.categoryPath,
    newGroupId: () => makeGroupId(profile.groupPrefix),
    generate: (run) => generate(core, run),
    regenerate: (req) => regenerate(core, req),
    registerInpaint: (positionId, saved, rootPath) => registerInpaint(core, positionId, saved, rootPath),
    saveToWorks: (req) => saveToWorks(core, req),
    removeSlot: (rootPath, groupId, positionId) => removeSlot(core, rootPath, groupId, positionId),
    resume: (tasks, rootPath) => resume(core, tasks, rootPath),
    resumeOpenSets: () => resumeOpenSets(core),
    updateManifest: (rootPath, groupId, header, slot) => core.updateManifest(rootPath, groupId, header, slot),
    readManifest: core.readManifest,
    isHandled: (id) => core.handled.has(idText(id)),
    dispose() {
      core.disposed = true;
      core.claims.releaseAll();
    },
  };
}
