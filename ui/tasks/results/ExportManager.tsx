// "导出管理": finished tasks with result files, export requests to the service and its export records.
import {
  App as AntApp,
  Button,
  Card,
  Col,
  Form,
  Input,
  InputNumber,
  Modal,
  Popconfirm,
  Row,
  Select,
  Space,
  Statistic,
  Switch,
  Table,
  Tag,
  type TableColumnsType,
} from 'antd';
import { ReloadOutlined } from '@ant-design/icons';
import type { TaskRecord } from '@core/tasks/runningTask';
import { exportSize, EXPORT_STATUS, longTime, exportLocationText } from './exportModel';
import { useExportManager, type ExportRecord } from './useExportManager';

const TEMPLATES = [
  { name: '高清图片', text: 'PNG / 100% / 原始尺寸' },
  { name: '网页优化', text: 'WebP / 85% / 1920px宽' },
  { name: '社交媒体', text: 'JPG / 90% / 1080px宽' },
];

const CREATED_COLUMN = { title: '创建时间', dataIndex: 'createdAt', render: (v: string) => longTime(v) };

/** A titled list of five rows a page, with its count ("共 n 个") beside the title. */
function ListCard<T extends { id: number | string }>(props: {
  title: string;
  unit: string;
  rows: T[];
  columns: TableColumnsType<T>;
}) {
  return (
    <Card title={props.title} extra={'共 ' + props.rows.length + ' ' + props.unit} style={{ marginTop: 12 }}>
      <Table
        size="small"
        rowKey={(r) => String(r.id)}
        dataSource={props.rows}
        pagination={{ pageSize: 5 }}
        columns={props.columns}
      />
    </Card>
  );
}

export default function ExportManager() {
  const { modal } = AntApp.useApp();
  const exporter = useExportManager();

  return (
    <div data-testid="export-manager">
      <Card
        title="导出管理"
        extra={
          <Space>
            <Button icon={<ReloadOutlined />} loading={exporter.loading} onClick={() => void exporter.load()}>
              刷新
            </Button>
            <Button onClick={() => modal.info({ title: '导出目录', content: exportLocationText(undefined) })}>
              打开导出目录
            </Button>
          </Space>
        }
      >
        <p>支持导出任务结果为不同格式，可批量导出和配置导出模板。</p>
        <Row gutter={16}>
          <Col span={6}>
            <Statistic title="可导出任务" value={exporter.exportable.length} />
          </Col>
          <Col span={6}>
            <Statistic
              title="已完成导出"
              value={exporter.count('completed')}
              styles={{ content: { color: '#52c41a' } }}
            />
          </Col>
          <Col span={6}>
            <Statistic
              title="等待/进行中"
              value={exporter.count('pending', 'exporting')}
              styles={{ content: { color: '#1677ff' } }}
            />
          </Col>
          <Col span={6}>
            <Button onClick={() => exporter.setTemplatesOpen(true)}>创建导出模板</Button>
          </Col>
        </Row>
      </Card>
      <ListCard<TaskRecord>
        title="可导出的任务"
        unit="个"
        rows={exporter.exportable}
        columns={[
          { title: '任务ID', dataIndex: 'id' },
          { title: '商品', dataIndex: 'productName', render: (v: string) => v || '-' },
          { title: '风格', dataIndex: 'presetName', render: (v: string) => v || '-' },
          {
            title: '结果数量',
            key: 'results',
            render: (_: unknown, t: TaskRecord) => {
              const n = (t.resultLocalPaths as string[] | undefined)?.length ?? 0;
              return n > 0 ? n + ' 个' : '-';
            },
          },
          CREATED_COLUMN,
          {
            title: '操作',
            key: 'actions',
            render: (_: unknown, t: TaskRecord) => (
              <Space>
                <Button size="small" type="primary" onClick={() => exporter.openExport(t)}>
                  导出
                </Button>
                <Button size="small" onClick={() => exporter.viewTask(t)}>
                  查看
                </Button>
              </Space>
            ),
          },
        ]}
      />
      <ListCard<ExportRecord>
        title="导出记录"
        unit="条"
        rows={exporter.records}
        columns={[
          { title: 'ID', dataIndex: 'id' },
          { title: '文件名', dataIndex: 'fileName' },
          {
            title: '格式',
            dataIndex: 'format',
            render: (f: string) => <Tag>{String(f ?? '').toUpperCase()}</Tag>,
          },
          { title: '大小', dataIndex: 'size', render: (s: number) => exportSize(s) },
          {
            title: '状态',
            dataIndex: 'status',
            render: (s: string) => {
              const d = EXPORT_STATUS[s] ?? { label: s, color: 'default' };
              return <Tag color={d.color}>{d.label}</Tag>;
            },
          },
          CREATED_COLUMN,
          {
            title: '操作',
            key: 'actions',
            render: (_: unknown, r: ExportRecord) => (
              <Space>
                {r.status === 'completed' && (
                  <Button
                    size="small"
                    onClick={() =>
                      modal.info({ title: '导出文件的位置', content: exportLocationText(r.fileName) })
                    }
                  >
                    打开
                  </Button>
                )}
                <Popconfirm title="确认删除？" onConfirm={() => void exporter.remove(r.id)}>
                  <Button size="small" danger>
                    删除
                  </Button>
                </Popconfirm>
              </Space>
            ),
          },
        ]}
      />
      <Modal
        open={exporter.exporting !== null}
        title="导出设置"
        okText="开始导出"
        cancelText="取消"
        confirmLoading={exporter.sending}
        onOk={() => void exporter.startExport()}
        onCancel={() => exporter.setExporting(null)}
        forceRender
      >
        {exporter.exporting && (
          <p>
            任务 #{exporter.exporting.id} - {(exporter.exporting as any).productName || '商品'}，共{' '}
            {(exporter.exporting.resultLocalPaths as string[] | undefined)?.length ?? 0} 个文件待导出
          </p>
        )}
        <Form
          form={exporter.form}
          layout="vertical"
          initialValues={{ format: 'png', quality: 90, resize: false, naming: '{taskId}_{index}' }}
        >
          <Form.Item name="format" label="导出格式" rules={[{ required: true, message: '请选择格式' }]}>
            <Select
              options={[
                { value: 'png', label: 'PNG' },
                { value: 'jpg', label: 'JPG' },
                { value: 'webp', label: 'WebP' },
              ]}
            />
          </Form.Item>
          <Form.Item name="quality" label="图片质量">
            <InputNumber min={1} max={100} />
          </Form.Item>
          <Form.Item name="resize" label="调整尺寸" valuePropName="checked">
            <Switch />
          </Form.Item>
          {exporter.resize && (
            <Space>
              <Form.Item name="resize_width" label="宽度">
                <InputNumber min={64} max={8192} />
              </Form.Item>
              <Form.Item name="resize_height" label="高度">
                <InputNumber min={64} max={8192} />
              </Form.Item>
            </Space>
          )}
          <Form.Item name="naming" label="命名规则">
            <Input />
          </Form.Item>
          <Form.Item name="output_path" label="输出目录（可选）">
            <Input placeholder="留空则使用默认目录" />
          </Form.Item>
        </Form>
      </Modal>
      <Modal
        open={exporter.templatesOpen}
        title="导出模板"
        footer={null}
        onCancel={() => exporter.setTemplatesOpen(false)}
      >
        <p>保存常用导出配置为模板，方便快速导出</p>
        {TEMPLATES.map((t) => (
          <Card
            key={t.name}
            size="small"
            hoverable
            style={{ marginBottom: 8 }}
            onClick={() => exporter.applyTemplate(t.name)}
          >
            <b>{t.name}</b> <span style={{ color: '#999' }}>{t.text}</span>
          </Card>
        ))}
      </Modal>
    </div>
  );
}
