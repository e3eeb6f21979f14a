// The workflow page's state and its service calls: the list of runs, one run with its status and its
// template's graph, the run made from the template named by the address (once per history entry), start
// and node completion.
import { useCallback, useEffect, useState } from 'react';
import { useLocation, useNavigate, useSearchParams } from 'react-router-dom';
import { App as AntApp } from 'antd';
import { serviceErrorText } from '@core/service/errors';
import { parseNodeOutput, type WorkflowEdge, type WorkflowNode } from './workflowModel';
import {
  completeWorkflowNode,
  createWorkflowFromTemplate,
  getWorkflow,
  getWorkflowTemplate,
  getWorkflowStatus,
  listWorkflows,
  startWorkflow,
  type WorkflowRecord,
  type WorkflowStatusRecord,
} from './api';
import { useLoading } from '../pageLoad';

/** The history entries that have made their run already. */
const CREATED_FOR = new Set<string>();

const messageOr = (e: unknown, fallback: string) => serviceErrorText(e, fallback, { useMessage: true });

export function useWorkflow() {
  const { message } = AntApp.useApp();
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const templateId = params.get('templateId');
  const [view, setView] = useState<'list' | 'detail'>(templateId ? 'detail' : 'list');
  const [runs, setRuns] = useState<WorkflowRecord[]>([]);
  const { loading, setLoading, whileLoading } = useLoading();
  const [run, setRun] = useState<WorkflowRecord | null>(null);
  const [status, setStatus] = useState<WorkflowStatusRecord | null>(null);
  const [nodes, setNodes] = useState<WorkflowNode[]>([]);
  const [edges, setEdges] = useState<WorkflowEdge[]>([]);
  const [completing, setCompleting] = useState<string | null>(null);
  const [output, setOutput] = useState('');
  const location = useLocation();

  const loadList = useCallback(
    () =>
      whileLoading('加载工作流失败', async () => {
        const list = await listWorkflows();
        setRuns(Array.isArray(list) ? list : []);
      }),
    [whileLoading],
  );

  const loadRun = useCallback(
    (id: number | string) =>
      whileLoading('加载工作流详情失败', async () => {
        const [record, state] = await Promise.all([getWorkflow(id), getWorkflowStatus(id)]);
        setRun(record);
        setStatus(state);
        let template: any = null;
        if (record?.templateId !== undefined && record?.templateId !== null) {
          template = await getWorkflowTemplate(record.templateId).catch(() => null);
        }
        setNodes(Array.isArray(template?.nodes) ? template.nodes : []);
        setEdges(Array.isArray(template?.edges) ? template.edges : []);
      }),
    [whileLoading],
  );

  useEffect(() => {
    if (!templateId) {
      const first = setTimeout(() => void loadList(), 0);
      return () => clearTimeout(first);
    }
    // One run per visit with the query (one history entry), however often the page mounts meanwhile.
    const visit = location.key + '\u0000' + templateId;
    if (CREATED_FOR.has(visit)) return;
    CREATED_FOR.add(visit);
    createWorkflowFromTemplate(templateId, '新工作流').then(
      (record) => {
        message.success('工作流已创建');
        navigate('/workflow', { replace: true });
        void loadRun(record.id);
      },
      (e) => {
        setLoading(false);
        message.error(messageOr(e, '创建失败') || '创建工作流失败');
        navigate('/workflow', { replace: true });
      },
    );
  }, [templateId, location.key, loadList, loadRun, message, navigate, setLoading]);

  const start = async () => {
    if (!run) return;
    try {
      await startWorkflow(run.id);
      message.success('工作流已启动');
      void loadRun(run.id);
    } catch (e) {
      message.error(messageOr(e, '启动失败'));
    }
  };

  const complete = async (nodeId: string) => {
    if (!run) return;
    const parsed = parseNodeOutput(output);
    if (parsed.warning) message.warning(parsed.warning);
    setCompleting(nodeId);
    try {
      await completeWorkflowNode(run.id, nodeId, parsed.outputData);
      message.success('节点已完成');
      setOutput('');
      void loadRun(run.id);
    } catch (e) {
      message.error(messageOr(e, '节点操作失败'));
    } finally {
      setCompleting(null);
    }
  };

  const backToList = () => {
    setView('list');
    setRun(null);
    setStatus(null);
    void loadList();
  };

  const openRun = (id: number | string) => {
    setView('detail');
    void loadRun(id);
  };

  return {
    view,
    runs,
    loading,
    run,
    status,
    nodes,
    edges,
    completing,
    output,
    setOutput,
    loadList,
    loadRun,
    start,
    complete,
    backToList,
    openRun,
  };
}
