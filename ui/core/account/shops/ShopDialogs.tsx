// The shop list's three dialogs: create a shop folder, add an existing one, edit an entry. The list loads
// this module when a dialog first opens, so its first screen does without the forms, inputs and selects.
import { useLayoutEffect, type ReactNode } from 'react';
import { App as AntApp, Button, Form, type FormInstance, Input, Modal, Select, Space } from 'antd';
import { errorMessageText, serviceErrorText } from '@core/service/errors';
import {
  PLATFORM_OPTIONS,
  buildShopRoot,
  localProjects,
  shopFolderNameError,
  type Project,
} from './localProjects';
import {
  createProjectMeta,
  createProjectStructure,
  projectMetaBytes,
  saveUserData,
  selectProjectFolder,
} from '@core/shop/projectFs';
import { useStore } from '@core/session/store';
import { isDesktopShell, isValidProjectRoot } from '@core/host';

export interface Option {
  label: string;
  value: string;
}

const categoryFilter = (input: string, option?: Option) =>
  (option?.label ?? '').toLowerCase().includes(input.toLowerCase());

/** The shop's product category: one of the list, searched by its label. */
function CategoryField({ categories }: { categories: Option[] }) {
  return (
    <Form.Item label="商品分类" name="category">
      <Select
        placeholder="请选择商品分类"
        allowClear
        showSearch={{ filterOption: categoryFilter }}
        options={categories}
      />
    </Form.Item>
  );
}

/** A dialog around a form: its button sends the form, which calls the form's own finish. */
function FormDialog({
  title,
  open,
  okText,
  form,
  onClose,
  children,
}: {
  title: ReactNode;
  open: boolean;
  okText: string;
  form: FormInstance;
  onClose(): void;
  children: ReactNode;
}) {
  return (
    <Modal
      title={title}
      open={open}
      okText={okText}
      cancelText="取消"
      onOk={() => form.submit()}
      onCancel={onClose}
      forceRender
    >
      {children}
    </Modal>
  );
}

/** A path field with the button "选择" that fills it from the folder picker. */
function FolderField({
  value,
  onChange,
  placeholder,
}: {
  value?: string;
  onChange?: (v: string) => void;
  placeholder: string;
}) {
  const pick = async () => {
    const chosen = await selectProjectFolder();
    if (chosen) onChange?.(chosen);
  };
  return (
    <Space.Compact style={{ width: '100%' }}>
      <Input value={value} onChange={(e) => onChange?.(e.target.value)} placeholder={placeholder} />
      <Button onClick={() => void pick()}>选择</Button>
    </Space.Compact>
  );
}

/** The required shop folder of the create and load dialogs: a path typed in or picked. */
function RootPathField({
  label,
  required,
  extra,
  placeholder,
}: {
  label: string;
  required: string;
  extra: string;
  placeholder: string;
}) {
  return (
    <Form.Item label={label} name="rootPath" rules={[{ required: true, message: required }]} extra={extra}>
      <FolderField placeholder={placeholder} />
    </Form.Item>
  );
}

export interface ShopDialogsProps {
  createOpen: boolean;
  addOpen: boolean;
  /** The entry being edited; its dialog is open while this is set. */
  editing: Project | null;
  /** The service's product categories for the category selects. */
  categories: Option[];
  setCreateOpen(open: boolean): void;
  setAddOpen(open: boolean): void;
  setEditing(entry: Project | null): void;
  /** Loads the list again after a change. */
  reload(): void;
}

export function ShopDialogs({
  createOpen,
  addOpen,
  editing,
  categories,
  setCreateOpen,
  setAddOpen,
  setEditing,
  reload,
}: ShopDialogsProps) {
  const { message, modal } = AntApp.useApp();
  const setCurrentProject = useStore((s) => s.setCurrentProject);
  const [createForm] = Form.useForm();
  const [addForm] = Form.useForm();
  const [editForm] = Form.useForm();
  const parent = Form.useWatch('rootPath', createForm) as string | undefined;
  const newName = Form.useWatch('name', createForm) as string | undefined;
  const newCategory = Form.useWatch('category', createForm) as string | undefined;

  // The edit dialog opens with the entry's fields, before it is first painted.
  useLayoutEffect(() => {
    if (!editing) return;
    editForm.setFieldsValue({
      name: editing.name,
      description: editing.description,
      platform: editing.platform,
      category: editing.category || undefined,
      rootPath: editing.rootPath,
    });
  }, [editing, editForm]);

  const handleCreate = async (values: {
    name: string;
    rootPath?: string;
    description?: string;
    platform: string;
    category?: string;
  }) => {
    const parentDir = (values.rootPath ?? '').trim() === '' ? '' : (values.rootPath as string);
    if (!parentDir) {
      message.error('请先选择或输入店铺存储目录');
      return;
    }
    const category = values.category || undefined;
    const nameError = shopFolderNameError(values.name, category);
    if (nameError) {
      message.error(nameError);
      return;
    }
    const root = buildShopRoot(parentDir, values.name, category);
    const problems: string[] = [];
    try {
      await createProjectStructure(root);
    } catch (e) {
      console.warn('[handleCreate] 创建店铺目录失败:', e);
      problems.push('店铺目录创建失败：' + errorMessageText(e, '', { other: 'string' }));
    }
    let entry: Project;
    try {
      entry = await localProjects.create({
        name: values.name,
        description: values.description || '',
        platform: values.platform,
        category: values.category || '',
        rootPath: root,
      });
    } catch (e) {
      console.error('[handleCreate] 创建项目失败:', e);
      message.error('创建失败');
      return;
    }
    try {
      const meta = createProjectMeta({
        projectId: entry.id,
        name: entry.name,
        rootPath: root,
        platform: entry.platform,
        category: entry.category,
      });
      await saveUserData(root, 'projectMeta.json', projectMetaBytes(meta));
    } catch (e) {
      console.warn('[handleCreate] 写入 projectMeta.json 失败:', e);
      problems.push('projectMeta.json 写入失败：' + errorMessageText(e, '', { other: 'string' }));
    }
    setCurrentProject({ id: entry.id, name: entry.name, rootPath: root });
    if (problems.length === 0) message.success('店铺创建成功！');
    else message.warning('店铺已加入列表，但' + problems.join('；'), 6);
    setCreateOpen(false);
    createForm.resetFields();
    reload();
  };

  const handleAdd = async (values: { rootPath?: string }) => {
    const path = values.rootPath ?? '';
    if (path.trim() === '') {
      message.error('请选择或输入店铺根目录的完整路径');
      return;
    }
    // Inside the desktop host the folder is checked first: a typo would otherwise send every result of
    // the shop into a stray folder made at the first visit. A folder that is no shop folder is added
    // only once the seller has read that a new shop folder will be made there.
    if (isDesktopShell()) {
      let valid = false;
      try {
        valid = await isValidProjectRoot({ path });
      } catch (e) {
        console.warn('[handleAdd] 店铺目录检查失败:', e);
      }
      if (!valid) {
        modal.confirm({
          title: '这不是已有的店铺文件夹',
          content: `「${path}」不存在，或其中没有店铺数据（userData/projectMeta.json）。仍然加入的话，进入该店铺时会在这个位置新建店铺文件夹，生成的图片都会保存到这里。请先确认路径没有输错。`,
          okText: '仍然加入',
          cancelText: '取消',
          onOk: () => addShop(path),
        });
        return;
      }
    }
    await addShop(path);
  };

  /** A change of the list from a dialog: on success its text, the dialog closed and the list read again. */
  const changeList = async (run: () => Promise<unknown>, done: string, failed: string, close: () => void) => {
    try {
      await run();
      message.success(done);
      close();
      reload();
    } catch (e) {
      message.error(serviceErrorText(e, failed, { validation: 'none', useMessage: true }));
    }
  };

  const addShop = (path: string) =>
    changeList(
      async () => {
        const entry = await localProjects.addByPath(path);
        // The current shop, when its entry is gone and this is its folder again, is this entry now.
        const current = useStore.getState().currentProject;
        const listed = (await localProjects.list()).some((p) => p.id === current?.id);
        if (current && !listed && current.rootPath === entry.rootPath)
          setCurrentProject({ id: entry.id, name: entry.name, rootPath: entry.rootPath ?? '' });
      },
      '店铺加载成功！',
      '加载失败',
      () => {
        setAddOpen(false);
        addForm.resetFields();
      },
    );

  const handleEdit = async (values: Record<string, string | undefined>) => {
    if (!editing) return;
    const orAbsent = (v: string | undefined) => (v === undefined || v === null || v === '' ? undefined : v);
    await changeList(
      () =>
        localProjects.update(editing.id, {
          name: orAbsent(values.name),
          description: orAbsent(values.description),
          platform: orAbsent(values.platform),
          category: orAbsent(values.category),
          rootPath: orAbsent(values.rootPath),
        }),
      '店铺信息已更新',
      '更新失败',
      () => {
        setEditing(null);
        editForm.resetFields();
      },
    );
  };

  const previewRoot = parent && newName ? buildShopRoot(parent, newName, newCategory || undefined) : '';

  return (
    <>
      <FormDialog
        title="新建店铺"
        open={createOpen}
        okText="创建"
        form={createForm}
        onClose={() => setCreateOpen(false)}
      >
        <Form
          form={createForm}
          layout="vertical"
          initialValues={{ platform: 'taobao' }}
          onFinish={handleCreate}
        >
          <Form.Item label="店铺名称" name="name" rules={[{ required: true, message: '请输入店铺名称' }]}>
            <Input placeholder="例如：苹果 iPhone 15 主图" />
          </Form.Item>
          <RootPathField
            label="店铺存放目录"
            required="请选择店铺存储目录"
            extra="店铺将创建在该目录下的「店铺名称_分类」子文件夹中"
            placeholder="点击「选择」或手工输入店铺存放目录的完整路径"
          />
          {previewRoot && (
            <div
              data-testid="shop-root-preview"
              style={{ color: '#389e0d', marginTop: -8, marginBottom: 16 }}
            >
              📁 实际店铺路径：{previewRoot}
            </div>
          )}
          <Form.Item label="店铺描述" name="description">
            <Input.TextArea rows={3} placeholder="简单描述这个项目..." />
          </Form.Item>
          <Form.Item label="目标平台" name="platform" rules={[{ required: true, message: '请选择目标平台' }]}>
            <Select placeholder="请选择目标平台" options={[...PLATFORM_OPTIONS]} />
          </Form.Item>
          <CategoryField categories={categories} />
        </Form>
      </FormDialog>

      <FormDialog
        title="加载现存店铺"
        open={addOpen}
        okText="加载"
        form={addForm}
        onClose={() => setAddOpen(false)}
      >
        <Form form={addForm} layout="vertical" onFinish={handleAdd}>
          <RootPathField
            label="店铺根目录"
            required="请选择店铺根目录的完整路径"
            extra="请选择已存在的霁翎楼店铺根目录（包含 userData/projectMeta.json）"
            placeholder="点击「选择」或手工输入店铺根目录的完整路径"
          />
        </Form>
      </FormDialog>

      <FormDialog
        title={`编辑店铺 - ${editing?.name ?? ''}`}
        open={editing !== null}
        okText="保存"
        form={editForm}
        onClose={() => setEditing(null)}
      >
        <Form form={editForm} layout="vertical" onFinish={handleEdit}>
          <Form.Item label="店铺名称" name="name" rules={[{ required: true, message: '请输入店铺名称' }]}>
            <Input placeholder="例如：苹果旗舰店" />
          </Form.Item>
          <Form.Item label="描述" name="description">
            <Input.TextArea rows={2} placeholder="店铺描述..." />
          </Form.Item>
          <Form.Item label="目标平台" name="platform">
            <Select allowClear placeholder="请选择目标平台" options={[...PLATFORM_OPTIONS]} />
          </Form.Item>
          <CategoryField categories={categories} />
          <Form.Item label="店铺根目录" name="rootPath" extra="修改路径不会移动文件，仅更新数据库记录">
            <Input placeholder="店铺根目录的完整路径" />
          </Form.Item>
        </Form>
      </FormDialog>
    </>
  );
}

export default ShopDialogs;
