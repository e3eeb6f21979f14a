// The workflow page's service calls: its workflows, their runs and nodes.
export {
  completeWorkflowNode,
  createWorkflowFromTemplate,
  getWorkflow,
  getWorkflowStatus,
  listWorkflows,
  startWorkflow,
  type WorkflowNodeState,
  type WorkflowRecord,
  type WorkflowStatusRecord,
} from '@core/service/api/workflows';
export {
  createWorkflowTemplate,
  deleteWorkflowTemplate,
  getWorkflowTemplate,
  listWorkflowTemplates,
  updateWorkflowTemplate,
} from '@core/service/templates';
