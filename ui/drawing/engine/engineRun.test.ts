// The drawing engine's submissions and waits against the stand-in: a batch of three sizes whose children
// each carry their own size and are saved into the page's folder, single submissions where one is refused,
// the advanced and outpaint fields in the body, Base64-only answers, the presigned upload, and the service's
// id of a task the page found in the ledger before its reply came.
import { readdirSync, readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { useStore } from '@core/session/store';
import { serviceIdOf } from '@core/tasks/taskLedger';
import { requestsTo, shopRigForFile } from '@test/taskHarness';
import { readPngMetadata } from '@media/fileSystem/pngText';
import { DEFAULT_ADVANCED, requestFields } from './engineModel';
import { presignedUpload, saveTaskImages, submitBatchSizes, submitSingle, waitForTask } from './engineRun';

const rig = shopRigForFile();

const pngSide = (bytes: Uint8Array) => {
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return [v.getUint32(16), v.getUint32(20)];
};
const byId = (id: unknown) => useStore.getState().runningTasks.find((t) => String(t.id) === String(id));

describe('the drawing engine at the stand-in', () => {
  it('sends a batch of three sizes as children of their own sizes, each saved into 绘图引擎', async () => {
    const sizes = [
      [1024, 1024, '1:1'],
      [1280, 720, '16:9'],
      [720, 1280, '9:16'],
    ] as const;
    const result = await submitBatchSizes(
      sizes.map(([width, height, aspect_ratio]) => ({
        prompt: '杯子',
        model: 'nano-banana-2',
        width,
        height,
        aspect_ratio,
      })),
      'drawing-engine-1',
    );
    expect(result.taskIds).toHaveLength(3);
    const items = requestsTo(rig.service, '/tasks/submit/batch')[0].body.items;
    expect(items.map((i: any) => [i.width, i.height])).toEqual(sizes.map(([w, h]) => [w, h]));
    expect(byId(result.batchId)).toMatchObject({ taskType: 'batch' });
    for (const [i, id] of result.taskIds!.entries()) {
      expect(byId(id)).toMatchObject({ taskNo: 'DRW-' + id, saveSubDir: 'huitu-yingqing' });
      const out = await waitForTask(id, 'nano-banana-2');
      expect(out.success).toBe(true);
      expect(pngSide(out.bytes[0])).toEqual([sizes[i][0], sizes[i][1]]);
      // The entry's own size is the first one's: each picture's metadata gives the size it has.
      const paths = await saveTaskImages(id, rig.root, out.bytes, {
        prompt: '杯子',
        model: 'nano-banana-2',
        size: '1024x1024',
      });
      expect(paths).toHaveLength(1);
      expect(byId(id)?.resultData?.savedPaths).toEqual(paths);
    }
    const folder = rig.host.pathOf(rig.root, 'gallery/huitu-yingqing');
    const files = readdirSync(folder);
    expect(files).toHaveLength(3);
    expect(files.map((f) => pngSide(readFileSync(folder + '/' + f))).sort()).toEqual(
      sizes.map(([w, h]) => [w, h]).sort(),
    );
    for (const f of files) {
      const bytes = readFileSync(folder + '/' + f);
      expect(readPngMetadata(bytes).size).toBe(pngSide(bytes).join('x'));
    }
  });

  it('answers the accepted images of a submission when one is refused, with the outpaint and advanced fields', async () => {
    rig.service.switches.set({ path: '/tasks/drawing', status: 400, detail: '积分不足', times: 1 });
    const fields = requestFields({
      model: 'nano-banana-2',
      mode: 'outpaint',
      advancedOn: true,
      advanced: { ...DEFAULT_ADVANCED, seed: '42' },
      negativePrompt: '模糊',
      references: [],
      margins: { top: 32, bottom: 64, left: 96, right: 128 },
    });
    const { accepted, refused } = await submitSingle({
      mode: 'outpaint',
      prompt: '延伸',
      model: 'nano-banana-2',
      width: 1024,
      height: 1024,
      count: 3,
      fields,
    });
    expect(accepted).toHaveLength(2);
    expect(refused).toHaveLength(1);
    const body = requestsTo(rig.service, '/tasks/drawing').at(-1).body;
    expect(body).toMatchObject({
      billing_task_id: 'outpaint',
      outpaint_top: 32,
      outpaint_left: 96,
      steps: 20,
      cfg_scale: 7.5,
      sampler: 'dpmpp_2m_karras',
      seed: '42',
      negative_prompt: '模糊',
    });
    expect(byId(accepted[0].result.taskId)).toMatchObject({ taskType: 'outpaint' });
  });

  it('uses Base64 results of a direct-download model that answered no addresses', async () => {
    rig.service.state.taskBehaviour.base64 = true;
    const { accepted } = await submitSingle({
      mode: 'text2img',
      prompt: 'b64',
      model: 'nano-banana-2',
      width: 64,
      height: 48,
      count: 1,
      fields: {},
    });
    const out = await waitForTask(accepted[0].result.taskId, 'nano-banana-2');
    expect(out.success).toBe(true);
    expect(pngSide(out.bytes[0])).toEqual([64, 48]);
  });

  it('uploads through a presigned address and reports a failed PUT', async () => {
    const blob = new Blob([new Uint8Array([137, 80, 78, 71])], { type: 'image/png' });
    expect(await presignedUpload(blob)).toMatch(/\/api\/v1\/media\/uploads\/up-\d+\.png$/);
    rig.service.switches.set({ path: '/media/presigned', status: 500 });
    await expect(presignedUpload(blob)).rejects.toThrow('上传失败: HTTP 500');
  });

  it.each([
    ['answered', { id: 42, status: 'success' }, 42],
    ['refused', { status: 'failed', errorMessage: '积分不足' }, undefined],
  ])("follows a placeholder in the ledger to the service's id (%s)", async (_case, end, id) => {
    const placeholder = 'pending-1-1';
    useStore.getState().addRunningTask({ id: placeholder, taskType: 'drawing', status: 'pending' });
    const found = serviceIdOf(placeholder);
    useStore.getState().updateRunningTask(placeholder, end);
    expect(await found).toBe(id);
    expect(await serviceIdOf(7)).toBe(7);
  });
});
