// The try-on page's operation panel: the pairing mode with the folder batch of multi-product mode, the
// product and model pictures, the model source, how the product is shown and who shows it, the scenes,
// the prompt box with its analysis, the drawing model and size, and the run with the batch's progress.
import { Button, Checkbox, Input, Radio, Select, Space, Switch, Tooltip } from 'antd';
import { LabelledSelect, PageModelSelect } from '@kit/taskList/ResultCards';
import { costLabel } from '@kit/taskList/usePageModels';
import { BatchButtonLabel, BatchProgressBox } from './BatchProgress';
import { FOLDER_BATCH_CHUNK } from './folderBatch';
import { MAX_SCENES } from './tryonPlan';
import type { TryonState } from './tryonState';
import {
  MAIN_PERSON_OPTIONS,
  MODEL_SOURCE_OPTIONS,
  PEOPLE_MODE_OPTIONS,
  TRYON_CONTROL_OPTIONS,
  TRYON_DISPLAY_TYPES,
} from './tryonTexts';
import { TryonPictureGrid } from './TryonPictureGrid';
import type { TryonPage } from './useTryonPage';

const PAIRING_OPTIONS = [
  { value: 'standard', label: '标准' },
  { value: 'multi_product', label: '多商品' },
  { value: 'paired', label: '配对' },
];

/** One of the person and scene choices. */
function ControlSelect(props: {
  page: TryonPage;
  name: keyof typeof TRYON_CONTROL_OPTIONS;
  label: string;
  disabled?: boolean;
}) {
  const { page, name } = props;
  return (
    <LabelledSelect
      label={props.label}
      labelStyle={{ display: 'block', fontSize: 12, marginBottom: 6 }}
      data-testid={'tryon-' + name}
      disabled={props.disabled ?? false}
      value={page.st[name] as string}
      onChange={(v) => page.set({ [name]: v } as Partial<TryonState>)}
      options={TRYON_CONTROL_OPTIONS[name].map((o) => ({ value: o.value, label: o.label }))}
    />
  );
}

/** The folder batch's switch, and with it on the folder's path and picker. */
function FolderBatchControls({ page }: { page: TryonPage }) {
  const { session, folder, folderOn } = page;
  return (
    <div style={{ marginTop: 8 }}>
      <Switch
        data-testid="tryon-folder-switch"
        size="small"
        checked={session.folderBatch}
        disabled={session.running}
        onChange={folder.switchFolderBatch}
      />{' '}
      {'文件夹批量模式（一个文件夹内每张商品图生成 1 个任务，每批 ' + FOLDER_BATCH_CHUNK + ' 张自动提交）'}
      {folderOn && (
        <Space.Compact style={{ width: '100%', marginTop: 6 }}>
          <Input
            data-testid="tryon-folder-path"
            placeholder="商品文件夹路径"
            value={folder.pathDraft}
            onChange={(e) => folder.setPathDraft(e.target.value)}
            onBlur={(e) => void folder.scanTyped(e.target.value)}
            onPressEnter={(e) => void folder.scanTyped((e.target as HTMLInputElement).value)}
          />
          <Button
            data-testid="tryon-folder-browse"
            loading={folder.scanning}
            disabled={session.running}
            onClick={() => void folder.browse()}
          >
            浏览
          </Button>
        </Space.Compact>
      )}
    </div>
  );
}

/** Who shows the product and how: display type, person, appearance, scene, shot, people and subject. */
function PersonControls({ page }: { page: TryonPage }) {
  const { st, set, group, modes } = page;
  return (
    <>
      <LabelledSelect
        label="展示方式"
        labelStyle={{ display: 'block', fontSize: 12, marginTop: 8 }}
        data-testid="tryon-display"
        value={st.productType}
        onChange={modes.setDisplayType}
        options={TRYON_DISPLAY_TYPES.map((t) => ({ value: t.value, label: t.icon + ' ' + t.label }))}
      />
      <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 8, marginTop: 8 }}>
        <ControlSelect page={page} name="gender" label="性别" disabled={group} />
        <ControlSelect page={page} name="age" label="年龄" disabled={group} />
        <ControlSelect page={page} name="body" label="身材" disabled={group} />
        <ControlSelect page={page} name="region" label="人物外貌倾向" />
        <ControlSelect page={page} name="background" label="场景环境" />
        <ControlSelect page={page} name="shot" label="构图镜头" />
        <LabelledSelect
          label="人物模式"
          labelStyle={{ fontSize: 12 }}
          data-testid="tryon-people"
          value={st.multiSceneMode}
          onChange={modes.setPeople}
          options={PEOPLE_MODE_OPTIONS}
        />
        <LabelledSelect
          label="主展示对象"
          labelStyle={{ fontSize: 12 }}
          value={st.multiSubject}
          disabled={!group}
          onChange={(v) => set({ multiSubject: v })}
          options={MAIN_PERSON_OPTIONS}
        />
      </div>
    </>
  );
}

/** The prompt box with the analysis, the check, the drawing model and size, and the run. */
function RunControls({ page }: { page: TryonPage }) {
  const { st, set, folderOn, oneK, counts, folder, session } = page;
  const { check } = counts;
  const generateLabel = folderOn ? (
    <BatchButtonLabel
      idle={'批量提交 ' + counts.enabledItems.length + ' 张 / ' + costLabel(counts.generateCost.total)}
    />
  ) : (
    '生成展示图（' + counts.count + ' 张 / ' + costLabel(counts.generateCost.total) + '）'
  );
  return (
    <>
      <div style={{ marginTop: 12, fontWeight: 600 }}>提示词</div>
      <Space.Compact style={{ width: '100%' }}>
        <PageModelSelect
          style={{ flex: 1 }}
          options={page.languageOptions}
          value={page.languageModel}
          onChange={page.setLanguageModel}
        />
        <Tooltip
          title={
            folderOn
              ? '文件夹批量模式为全自动，无需图片分析（参考模特会在提交时自动提取人物 DNA）'
              : undefined
          }
        >
          <Button
            data-testid="tryon-analyze"
            loading={st.analyzing}
            disabled={folderOn || !!check}
            onClick={() => void page.analyze()}
          >
            {'图片分析（' + costLabel(counts.analysisCost.total) + '）'}
          </Button>
        </Tooltip>
        <Button onClick={() => set({ prompt: '', analysisText: '', promptEdited: false })}>清空分析</Button>
      </Space.Compact>
      <Input.TextArea
        data-testid="tryon-prompt"
        rows={6}
        style={{ marginTop: 6 }}
        value={st.prompt}
        placeholder="可选：补充商品事实（250 字以内），或点击图片分析生成可编辑的创意方案"
        onChange={(e) => set({ prompt: e.target.value, promptEdited: true })}
      />
      {check && (
        <div data-testid="tryon-check" style={{ color: '#d46b08', fontSize: 12, marginTop: 4 }}>
          {check}
        </div>
      )}
      <Space wrap style={{ marginTop: 8 }}>
        <PageModelSelect
          style={{ width: 200 }}
          options={page.drawingOptions}
          value={page.drawingModel}
          onChange={page.setDrawingModel}
        />
        <Select
          style={{ width: 90 }}
          value={st.aspectRatio}
          onChange={(v) => set({ aspectRatio: v })}
          options={page.sizeOptions.ratioOptions}
        />
        <Select
          data-testid="tryon-resolution"
          style={{ width: 90 }}
          value={oneK ? '1K' : st.resolution}
          onChange={(v) => set({ resolution: v })}
          options={page.sizeOptions.resolutionOptions.map((o) => ({
            ...o,
            disabled: o.disabled || (oneK && o.value !== '1K'),
          }))}
        />
      </Space>
      <div style={{ marginTop: 8 }}>
        <Button
          data-testid="tryon-generate"
          type="primary"
          block
          loading={page.busy}
          disabled={!!check || page.busy}
          onClick={() => void page.generation.generate()}
        >
          {generateLabel}
        </Button>
      </div>
      {folderOn && <BatchProgressBox onStop={page.batch.stopBatch} />}
      {session.cutNote && (
        <div data-testid="tryon-batch-cut" style={{ fontSize: 12, marginTop: 6, color: '#d46b08' }}>
          {session.cutNote}
        </div>
      )}
      {folderOn && folder.summary && (
        <div data-testid="tryon-summary" style={{ fontSize: 12, marginTop: 6 }}>
          {folder.summary}
        </div>
      )}
    </>
  );
}

export function TryonControls({ page }: { page: TryonPage }) {
  const { st, set, pictures, folderOn } = page;
  return (
    <div data-testid="tryon-operation">
      <Radio.Group
        data-testid="tryon-pairing"
        value={st.pairingMode}
        onChange={(e) => page.modes.setPairing(e.target.value)}
        optionType="button"
        size="small"
        options={PAIRING_OPTIONS}
      />
      {page.multi && <FolderBatchControls page={page} />}
      <div
        style={{ marginTop: 8, opacity: folderOn ? 0.4 : 1, pointerEvents: folderOn ? 'none' : undefined }}
      >
        <div>{'商品图（' + pictures.products.length + '/' + pictures.productMax + '）'}</div>
        <TryonPictureGrid pictures={pictures} role="product" />
      </div>
      <div style={{ marginTop: 8 }}>
        <Radio.Group
          data-testid="tryon-source"
          value={st.modelSource}
          disabled={page.paired}
          onChange={(e) => page.modes.setSource(e.target.value)}
          optionType="button"
          size="small"
          options={MODEL_SOURCE_OPTIONS}
        />
      </div>
      {pictures.modelMax > 0 && st.modelSource !== 'none' && (
        <div style={{ marginTop: 8 }}>
          <div>{'模特图（' + pictures.models.length + '/' + pictures.modelMax + '）'}</div>
          <TryonPictureGrid pictures={pictures} role="model" />
        </div>
      )}
      <PersonControls page={page} />
      <Space wrap style={{ marginTop: 8 }}>
        <Checkbox checked={st.reuseScene} onChange={(e) => set({ reuseScene: e.target.checked })}>
          锁定场景
        </Checkbox>
        <Checkbox checked={st.reusePose} onChange={(e) => set({ reusePose: e.target.checked })}>
          锁定模特姿态
        </Checkbox>
        <Tooltip title={folderOn ? '文件夹批量模式：每张商品图固定 1 个任务' : undefined}>
          <Select
            data-testid="tryon-scenes"
            size="small"
            style={{ width: 90 }}
            value={page.counts.scenesShown}
            disabled={st.reuseScene || folderOn}
            onChange={(v) => set({ sceneCount: Math.min(MAX_SCENES, v) })}
            options={Array.from({ length: MAX_SCENES }, (_, i) => ({ value: i + 1, label: i + 1 + ' 个' }))}
          />
        </Tooltip>
      </Space>
      <RunControls page={page} />
    </div>
  );
}
