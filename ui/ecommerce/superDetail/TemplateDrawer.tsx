// The drawer "提示词模板管理": the service's templates by function and option with the user's own variants,
// the active choice per function and option, and an editor; every template opened is reported to the page.
import { Button, Drawer, Input, Modal, Popconfirm, Select, Tag } from 'antd';
import { logoUrl } from '@core/app/assets';
import { useTemplateDrawer, type ActiveChange } from './useTemplateDrawer';

export interface TemplateDrawerProps {
  open: boolean;
  onClose: () => void;
  onActiveChange: ActiveChange;
}

function DrawerBody({ onActiveChange }: Pick<TemplateDrawerProps, 'onActiveChange'>) {
  const m = useTemplateDrawer(onActiveChange);

  return (
    <div data-testid="template-drawer">
      <div style={{ display: 'flex', gap: 8 }}>
        <Select
          size="small"
          style={{ flex: 1 }}
          placeholder="选择功能"
          value={m.fn || undefined}
          options={m.functions.map((f) => ({ value: f.functionKey, label: f.functionName }))}
          onChange={m.chooseFunction}
        />
        <Select
          size="small"
          style={{ flex: 1 }}
          placeholder="选择选项"
          value={m.opt || undefined}
          options={m.options.map((o) => ({ value: o.optionKey, label: o.optionName }))}
          onChange={(o: string) => m.chooseOption(m.fn, o)}
        />
      </div>
      {!m.fn || !m.opt ? (
        <div style={{ color: '#888', marginTop: 12 }}>请选择功能项和选项</div>
      ) : (
        <>
          <div style={{ display: 'flex', justifyContent: 'space-between', marginTop: 12 }}>
            <strong>模板列表</strong>
            <Button size="small" onClick={m.askName}>
              新建
            </Button>
          </div>
          {m.list.length === 0 ? <div style={{ color: '#888' }}>暂无模板</div> : null}
          {m.list.map((t) => {
            const isActive = m.activeId === String(t.id);
            return (
              <div
                key={t.templateKey}
                data-testid={`template-row-${t.templateKey}`}
                onClick={() => m.open(t, true)}
                style={{
                  display: 'flex',
                  alignItems: 'center',
                  gap: 6,
                  padding: 4,
                  cursor: 'pointer',
                  background: m.opened?.templateKey === t.templateKey ? '#e6f4ff' : undefined,
                }}
              >
                <span
                  role="button"
                  data-testid={`template-mark-${t.templateKey}`}
                  title={isActive ? '当前使用中' : '点击设为使用'}
                  onClick={(e) => {
                    e.stopPropagation();
                    m.makeActive(t);
                  }}
                  style={{
                    width: 12,
                    height: 12,
                    borderRadius: 6,
                    border: '1px solid #1677ff',
                    background: isActive ? '#1677ff' : 'transparent',
                  }}
                />
                {t.isSystem ? (
                  <img src={logoUrl} alt="系统" style={{ width: 14, height: 14 }} />
                ) : (
                  <Tag color="green">自</Tag>
                )}
                <span style={{ flex: 1 }}>
                  {t.templateName}
                  {!t.isSystem && t.version > 1 ? `(v${t.version})` : ''}
                </span>
                {!t.isSystem ? (
                  <Popconfirm
                    title="确认删除此自定义模板？"
                    okText="删除"
                    cancelText="取消"
                    onConfirm={() => m.remove(t)}
                  >
                    <a onClick={(e) => e.stopPropagation()}>删除</a>
                  </Popconfirm>
                ) : null}
              </div>
            );
          })}
          <div style={{ marginTop: 12 }}>
            <strong>提示词内容</strong>
            {m.opened && !m.opened.isSystem ? (
              <span style={{ marginLeft: 8, color: '#888', fontSize: 12 }}>
                最后编辑: {m.opened.updatedAt ? m.opened.updatedAt.slice(0, 10) : '—'}
              </span>
            ) : null}
          </div>
          <Input.TextArea
            data-testid="template-prompt"
            rows={8}
            placeholder="选择模板查看提示词内容..."
            value={m.prompt}
            onChange={(e) => m.setPrompt(e.target.value)}
          />
          <div style={{ marginTop: 8 }}>负面提示词（可选）</div>
          <Input.TextArea
            rows={3}
            placeholder="负面提示词..."
            value={m.negative}
            onChange={(e) => m.setNegative(e.target.value)}
          />
          <Button type="primary" style={{ marginTop: 8 }} onClick={m.save}>
            保存修改
          </Button>
        </>
      )}
      <Modal
        title="请输入自定义模板名称："
        open={m.naming !== null}
        okText="确定"
        cancelText="取消"
        onCancel={() => m.setNaming(null)}
        onOk={m.confirmName}
      >
        <Input
          data-testid="template-name"
          value={m.naming ?? ''}
          onChange={(e) => m.setNaming(e.target.value)}
        />
      </Modal>
    </div>
  );
}

export function TemplateDrawer({ open, onClose, onActiveChange }: TemplateDrawerProps) {
  return (
    <Drawer title="提示词模板管理" width={520} open={open} onClose={onClose} destroyOnHidden>
      {open ? <DrawerBody onActiveChange={onActiveChange} /> : null}
    </Drawer>
  );
}
