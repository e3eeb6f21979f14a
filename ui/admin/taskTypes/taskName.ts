// The name the task-type page shows for a task id: its display name, else the feature's label, else the
// commands that start it ("page|command", joined by " / "), else the stored name; with an alias hint
// appended in full-width parentheses.
import { TASK_DISPLAY_NAMES, TASK_TYPE_ALIAS_HINTS } from '@core/catalogue/costEstimator';
import { FEATURE_REGISTRY } from '@core/shop/featureRegistry';
import { COMMAND_GROUP_LABELS, LOCATION_RANK, commandRegistry, type CommandEntry } from './commandRegistry';

const own = (table: Readonly<Record<string, string>>, key: string | undefined): string | undefined =>
  key !== undefined && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

function featureLabel(taskType: string | undefined): string | undefined {
  return taskType === undefined ? undefined : FEATURE_REGISTRY.find((f) => f.entryKey === taskType)?.label;
}

function pageOf(command: CommandEntry, registry: readonly CommandEntry[]): string {
  if (command.parent) {
    const parent = registry.find((c) => c.id === command.parent);
    return featureLabel(parent?.taskType) ?? parent?.label ?? command.parent;
  }
  if (command.location === 'workflow') {
    const label = featureLabel(command.taskType);
    if (label) return label;
  }
  return own(COMMAND_GROUP_LABELS, command.group) ?? command.group;
}

function commandPart(command: CommandEntry): string {
  return (command.location === 'workflow' ? featureLabel(command.taskType) : undefined) ?? command.label;
}

export function taskDisplayName(
  taskId: string,
  storedName?: string | null,
  registry: readonly CommandEntry[] = commandRegistry,
): string {
  let base = own(TASK_DISPLAY_NAMES, taskId) ?? featureLabel(taskId);
  if (base === undefined) {
    const commands = registry
      .map((c, i) => ({ c, i }))
      .filter(({ c }) => c.taskType === taskId)
      .sort((a, b) => LOCATION_RANK[b.c.location] - LOCATION_RANK[a.c.location] || a.i - b.i)
      .map(({ c }) => c);
    if (commands.length === 0) base = storedName ?? '';
    else {
      const texts = commands.map((c) => {
        const page = pageOf(c, registry);
        const part = commandPart(c);
        return page === part ? page : page + '|' + part;
      });
      base = [...new Set(texts)].join(' / ');
    }
  }
  const hint = own(TASK_TYPE_ALIAS_HINTS, taskId);
  return hint ? base + '（' + hint + '）' : base;
}
