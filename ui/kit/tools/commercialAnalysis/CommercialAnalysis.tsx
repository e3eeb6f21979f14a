// The commercial-analysis form "商业分析". No analysis service stands behind it yet, so what it shows after
// a submission is a fixed example, labelled as one everywhere it appears.
import { useState } from 'react';
import {
  Alert,
  App as AntApp,
  Button,
  Card,
  Col,
  Descriptions,
  Form,
  Input,
  Row,
  Tag,
  Typography,
} from 'antd';
import { exampleResult, type CommercialResult } from './commercialModel';

export default function CommercialAnalysis() {
  const { message } = AntApp.useApp();
  const [result, setResult] = useState<CommercialResult | null>(null);
  return (
    <div data-testid="commercial-page" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      <Card>
        <Typography.Title level={2}>商业分析</Typography.Title>
        <Typography.Text>
          支持 URL 或图片链接输入，快速输出结构化分析结论，供模板迭代和后续任务流转使用。
        </Typography.Text>
      </Card>
      <Row gutter={12}>
        <Col span={12}>
          <Card title="分析输入" style={{ minHeight: 340 }}>
            <Form
              layout="vertical"
              initialValues={{ angle: '转化' }}
              onFinish={(v: { source: string; angle?: string }) => {
                setResult(exampleResult(v.source, v.angle));
                message.info('已生成示例结果（未进行真实分析）');
              }}
            >
              <Form.Item
                label="URL / 图片链接"
                name="source"
                rules={[{ required: true, message: '请输入链接' }]}
              >
                <Input placeholder="https://" />
              </Form.Item>
              <Form.Item label="分析角度" name="angle">
                <Input placeholder="转化 / 点击 / 复购" />
              </Form.Item>
              <Form.Item label="备注" name="note">
                <Input.TextArea rows={3} placeholder="补充商品背景、渠道信息或对比对象" />
              </Form.Item>
              <Button type="primary" htmlType="submit">
                分析
              </Button>
            </Form>
          </Card>
        </Col>
        <Col span={12}>
          <Card
            title="结构化结果"
            extra={result ? <Tag color="orange">示例</Tag> : null}
            style={{ minHeight: 340 }}
          >
            {result ? (
              <>
                <Alert
                  data-testid="commercial-example"
                  type="warning"
                  showIcon
                  style={{ marginBottom: 12 }}
                  message="示例结果：商业分析服务尚未接入，以下内容为固定示例，并非对该链接的分析。"
                />
                <Descriptions bordered column={1} size="small">
                  <Descriptions.Item label="来源">{result.source}</Descriptions.Item>
                  <Descriptions.Item label="分析角度">
                    <Tag color="blue">{result.angle}</Tag>
                  </Descriptions.Item>
                  <Descriptions.Item label="结论">{result.conclusion}</Descriptions.Item>
                  <Descriptions.Item label="优化机会">{result.opportunities.join('；')}</Descriptions.Item>
                  <Descriptions.Item label="风险提示">{result.risks.join('；')}</Descriptions.Item>
                </Descriptions>
              </>
            ) : (
              <Typography.Text type="secondary">提交分析后显示结构化结果</Typography.Text>
            )}
          </Card>
        </Col>
      </Row>
    </div>
  );
}
