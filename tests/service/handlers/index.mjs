// Every endpoint group of the stand-in; a new group is one import and one entry here.
import accounts from './accounts.mjs';
import catalogue from './catalogue.mjs';
import admin from './admin.mjs';
import orders from './orders.mjs';
import prompts from './prompts.mjs';
import templates from './templates.mjs';
import media from './media.mjs';
import tasks from './tasks.mjs';
import taskRuntime from './taskRuntime.mjs';
import system from './system.mjs';
import tools from './tools.mjs';
import adminModels from './adminModels.mjs';
import adminTaskTypes from './adminTaskTypes.mjs';
import adminAccounts from './adminAccounts.mjs';
import adminContent from './adminContent.mjs';
import adminOps from './adminOps.mjs';
import workflows from './workflows.mjs';
import exportsGroup from './exports.mjs';
import drawing from './drawing.mjs';
import detailPage from './detailPage.mjs';

export default [
  accounts,
  catalogue,
  admin,
  orders,
  prompts,
  templates,
  media,
  tasks,
  taskRuntime,
  system,
  tools,
  adminModels,
  adminTaskTypes,
  adminAccounts,
  adminContent,
  adminOps,
  workflows,
  exportsGroup,
  drawing,
  detailPage,
];
