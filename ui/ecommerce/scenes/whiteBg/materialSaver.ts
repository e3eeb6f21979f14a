// The task ledger's "material" saver of the white-background page: a finished picture goes, bytes
// unchanged, into the materials folder its plan names ("白底图"), as the page saves it when it is shown.
import type { TaskSaver } from '@core/tasks/taskLedger';
import { saveToMaterial } from '@media/fileSystem';

export const materialSaver: TaskSaver = {
  async save(ctx) {
    const folder = ctx.plan.folder;
    if (!folder) throw new Error('保存计划缺少素材目录');
    const paths: string[] = [];
    for (const input of ctx.inputs) paths.push(await saveToMaterial(ctx.rootPath, input, folder));
    return paths;
  },
};
