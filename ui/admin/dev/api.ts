// The developer console's service calls: the automation runs and the recent tasks beside them.
export { automationApi, type AutomationRun } from '@core/service/api/automation';
export { getTasks } from '@core/tasks/taskRecords';
