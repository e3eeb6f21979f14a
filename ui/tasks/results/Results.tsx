// "生成结果": one task's results (local paths, remote addresses, image data): open and copy paths, download
// single images or a selection as one ZIP, compare two images with a slider, regenerate in the drawing
// engine.
import {
  Alert,
  Button,
  Card,
  Checkbox,
  Col,
  Empty,
  Input,
  Modal,
  Progress,
  Row,
  Select,
  Space,
  Tag,
  Typography,
} from 'antd';
import {
  CopyOutlined,
  DownloadOutlined,
  FolderOpenOutlined,
  ReloadOutlined,
  SwapOutlined,
} from '@ant-design/icons';
import { useStore } from '@core/session/store';
import {
  isImageData,
  lastSegment,
  mediaKind,
  pathList,
  resultStatus,
  type ComparisonPair,
  type ResultTask,
} from './resultsModel';
import { useShownUrl } from './shownUrl';
import { useResults } from './useResults';
import { resultImageName } from '@core/shop/fileNames';

function Shown({
  entry,
  task,
  style,
}: {
  entry: string;
  task: ResultTask | null;
  style?: React.CSSProperties;
}) {
  const root = useStore((s) => s.currentProject?.rootPath);
  const src = useShownUrl(entry, task, root);
  return src ? (
    <img src={src} alt="" style={{ width: '100%', height: '100%', objectFit: 'contain', ...style }} />
  ) : (
    <span style={{ color: '#999' }}>暂无预览</span>
  );
}

const box: React.CSSProperties = {
  position: 'relative',
  aspectRatio: '16 / 9',
  background: '#fafafa',
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
  overflow: 'hidden',
};

function SliderView({
  pair,
  task,
  split,
  onSplit,
}: {
  pair: ComparisonPair;
  task: ResultTask | null;
  split: number;
  onSplit: (n: number) => void;
}) {
  return (
    <div
      data-testid="compare-slider"
      style={box}
      onMouseMove={(e) => {
        const r = e.currentTarget.getBoundingClientRect();
        if (r.width > 0) onSplit(Math.min(100, Math.max(0, ((e.clientX - r.left) / r.width) * 100)));
      }}
    >
      <div style={{ position: 'absolute', inset: 0 }}>
        <Shown entry={pair.right} task={task} />
      </div>
      <div style={{ position: 'absolute', inset: 0, clipPath: `inset(0 ${100 - split}% 0 0)` }}>
        <Shown entry={pair.left} task={task} />
      </div>
      <div
        style={{
          position: 'absolute',
          top: 0,
          bottom: 0,
          left: `calc(${split}% - 2px)`,
          width: 4,
          background: '#fff',
        }}
      />
      <span
        style={{
          position: 'absolute',
          top: '50%',
          left: `${split}%`,
          background: '#0009',
          color: '#fff',
          padding: '0 4px',
        }}
      >
        {Math.round(split)}%
      </span>
      <span
        style={{
          position: 'absolute',
          left: 8,
          bottom: 8,
          background: '#0009',
          color: '#fff',
          padding: '0 4px',
        }}
      >
        {pair.label}
      </span>
    </div>
  );
}

export default function Results() {
  const page = useResults();

  if (!page.taskId) {
    return (
      <Card title="暂无任务">
        <Alert type="info" title="未选择任务" description="请从任务列表进入，或在 URL 中提供 taskId 参数。" />
      </Card>
    );
  }

  const refreshButton = (
    <Button icon={<ReloadOutlined />} loading={page.loading} onClick={() => void page.loadTask()}>
      刷新
    </Button>
  );
  const status = resultStatus(page.task?.status);

  return (
    <div data-testid="results-page">
      <Card
        title="生成结果"
        extra={
          <Space>
            {refreshButton}
            <Button
              icon={<DownloadOutlined />}
              disabled={page.results.length === 0}
              onClick={page.downloadAll}
            >
              下载全部 ({page.results.length})
            </Button>
            <Button type={page.comparing ? 'primary' : 'default'} onClick={page.toggleComparing}>
              图片对比
            </Button>
          </Space>
        }
      >
        <div>桌面端试用版：优先展示本地结果路径，支持打开目录。</div>
        {page.comparing && <div>图片对比模式已开启，可拖动滑块比较不同图片。</div>}
      </Card>
      {page.loadError && (
        <Alert type="error" title="加载失败" description={page.loadError} style={{ margin: '12px 0' }} />
      )}
      <Card
        title={'任务 #' + page.taskId}
        style={{ marginTop: 12 }}
        extra={
          <Space>
            <Button disabled={!page.task} onClick={page.regenerate}>
              基于此结果再生成
            </Button>
            <Button onClick={page.goToTasks}>返回任务列表</Button>
            {refreshButton}
          </Space>
        }
      >
        {!page.task && page.loadError && <Empty description="没有可显示的任务" />}
        {page.task && (
          <>
            <Space wrap>
              <Tag color={status.color}>{status.label}</Tag>
              <Tag>{mediaKind(page.task?.taskType)}</Tag>
              <span>商品：{page.task?.productName || '-'}</span>
              <span>风格：{page.task?.presetName || '-'}</span>
              <Button
                size="small"
                disabled={page.results.length === 0}
                onClick={() => page.setPathField(page.results[0])}
              >
                设为预览
              </Button>
              <Button size="small" onClick={() => void page.loadTask()}>
                刷新本地管理
              </Button>
            </Space>
            {page.results.length === 0 && (
              <Alert
                type="warning"
                title="暂无结果路径"
                description="任务可能仍在生成中，或后端尚未回传本地结果路径。"
              />
            )}
          </>
        )}
      </Card>
      {page.comparing && page.pair && (
        <Card title="图片对比模式" style={{ marginTop: 12 }}>
          <Row gutter={16}>
            <Col span={16}>
              <SliderView pair={page.pair} task={page.task} split={page.split} onSplit={page.setSplit} />
            </Col>
            <Col span={8}>
              <div>
                对比组 {page.pairIndex + 1} / {page.pairs.length}
              </div>
              <Select
                style={{ width: '100%' }}
                value={page.pairIndex}
                options={page.pairs.map((p, i) => ({ value: i, label: p.label || '对比 ' + (i + 1) }))}
                onChange={page.choosePair}
              />
              <Space wrap style={{ marginTop: 8 }}>
                <Button onClick={() => page.step(-1)}>上一个</Button>
                <Button onClick={() => page.step(1)}>下一个</Button>
                <Button icon={<SwapOutlined />} onClick={() => page.setSwapped((s) => !s)}>
                  左右互换
                </Button>
                <Button onClick={() => page.setFullScreen(true)}>全屏对比</Button>
              </Space>
              <div style={{ color: '#999', marginTop: 8 }}>
                提示：鼠标悬停在对比区域左右拖动可调整分割线位置
              </div>
            </Col>
          </Row>
          <div style={{ marginTop: 8 }}>
            快速选择其他已完成任务进行对比：
            <Select
              style={{ width: 320 }}
              placeholder="选择任务进行对比"
              options={page.others.map((t) => ({
                value: String(t.id),
                label: `#${t.id} - ${t.productName || '商品'} (${pathList(t.resultLocalPaths).length}图)`,
              }))}
              onChange={page.compareWithTask}
            />
          </div>
        </Card>
      )}
      <Row gutter={16} style={{ marginTop: 12 }}>
        <Col span={16}>
          <Card
            title={'生成结果 (' + page.results.length + ')'}
            extra={
              page.results.length > 1 && (
                <Checkbox
                  checked={page.selected.length === page.results.length}
                  indeterminate={page.selected.length > 0 && page.selected.length < page.results.length}
                  onChange={(e) => page.setSelected(e.target.checked ? page.results : [])}
                >
                  全选
                </Checkbox>
              )
            }
          >
            <Row gutter={[12, 12]}>
              {page.results.map((entry, i) => (
                <Col span={12} key={entry}>
                  <div style={box} data-testid="result-box">
                    <Shown entry={entry} task={page.task} />
                    <Checkbox
                      style={{ position: 'absolute', top: 6, left: 6 }}
                      checked={page.selected.includes(entry)}
                      onChange={(e) => page.toggle(entry, e.target.checked)}
                    />
                    <Button
                      size="small"
                      style={{ position: 'absolute', top: 6, right: 6 }}
                      icon={<DownloadOutlined />}
                      onClick={() => void page.downloadOne(entry, i)}
                    />
                    {page.comparing && page.results.length >= 2 && (
                      <Button
                        size="small"
                        style={{ position: 'absolute', bottom: 6, right: 6 }}
                        onClick={() => page.compareWithNext(i)}
                      >
                        对比
                      </Button>
                    )}
                  </div>
                  <Space style={{ marginTop: 4 }}>
                    <Button size="small" icon={<FolderOpenOutlined />} onClick={() => page.open(entry)}>
                      打开
                    </Button>
                    <Button size="small" icon={<CopyOutlined />} onClick={() => void page.copy(entry)}>
                      复制
                    </Button>
                    <Button
                      size="small"
                      icon={<DownloadOutlined />}
                      onClick={() => void page.downloadOne(entry, i)}
                    >
                      下载
                    </Button>
                  </Space>
                  <Typography.Text copyable ellipsis style={{ display: 'block', maxWidth: '100%' }}>
                    {isImageData(entry, page.task) ? resultImageName(i + 1) : lastSegment(entry)}
                  </Typography.Text>
                </Col>
              ))}
            </Row>
          </Card>
        </Col>
        <Col span={8}>
          <Card title="本地管理">
            <div>当前缓存数量：{page.results.length}</div>
            <Input.TextArea
              rows={2}
              placeholder="可手动粘贴本地图片路径"
              value={page.pathField}
              onChange={(e) => page.setPathField(e.target.value)}
            />
            <Space style={{ margin: '8px 0' }}>
              <Button disabled={!page.pathField} onClick={() => page.open(page.pathField)}>
                打开路径
              </Button>
              <Button disabled={!page.pathField} onClick={() => void page.copy(page.pathField)}>
                复制路径
              </Button>
              <Button disabled={page.results.length === 0} onClick={() => page.setPathField(page.results[0])}>
                填入首个
              </Button>
            </Space>
            <div style={box}>
              {page.pathField ? <Shown entry={page.pathField} task={page.task} /> : <span>暂无预览</span>}
            </div>
          </Card>
        </Col>
      </Row>
      <Modal
        open={page.zipOpen}
        title={'批量下载 (' + page.selected.length + ' 张图片)'}
        okText="下载 ZIP"
        cancelText="取消"
        confirmLoading={page.zipProgress !== null}
        onOk={() => void page.downloadZip()}
        onCancel={() => page.setZipOpen(false)}
      >
        <p>确定要下载选中的 {page.selected.length} 张图片吗？</p>
        <p style={{ color: '#999' }}>图片将被打包为 ZIP 文件下载。如果有远程图片，将从服务器下载。</p>
        <div>已选图片：</div>
        {page.selected.map((entry, i) => (
          <div key={entry}>
            {i + 1}.{' '}
            {isImageData(entry, page.task)
              ? resultImageName(page.results.indexOf(entry) + 1)
              : lastSegment(entry)}
          </div>
        ))}
        {page.zipProgress && (
          <div data-testid="zip-progress">
            <Progress
              percent={Math.round((page.zipProgress.done / Math.max(1, page.zipProgress.total)) * 100)}
            />
            {page.zipProgress.done} / {page.zipProgress.total}
          </div>
        )}
      </Modal>
      <Modal
        open={page.fullScreen}
        title="全屏图片对比"
        width="90%"
        onCancel={() => page.setFullScreen(false)}
        footer={
          <Space>
            <Button onClick={() => page.step(-1)}>上一个对比</Button>
            <span>
              {page.pairIndex + 1} / {page.pairs.length}
            </span>
            <Button onClick={() => page.step(1)}>下一个对比</Button>
            <Button onClick={() => page.setSwapped((s) => !s)}>左右互换</Button>
            <Button onClick={() => page.setFullScreen(false)}>关闭</Button>
          </Space>
        }
      >
        {page.pair && (
          <SliderView pair={page.pair} task={page.task} split={page.split} onSplit={page.setSplit} />
        )}
      </Modal>
      {!page.task && !page.loading && !page.loadError && <Empty />}
    </div>
  );
}
