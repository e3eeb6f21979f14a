// Test switches: rules that make matching requests slow, fail with a `detail`, lose their reply or answer 401.
//
// A rule: { path?: prefix of the path after "/api/v1" (default: every path), method?: "GET"…,
//           delayMs?, status? + detail? (failure), drop? (connection destroyed), unauthorized? (401),
//           times? (how many requests it applies to; default unlimited) }

export function createSwitches() {
  let rules = [];
  return {
    /** Adds one rule or a list of rules. */
    set(ruleOrRules) {
      const list = Array.isArray(ruleOrRules) ? ruleOrRules : [ruleOrRules];
      for (const r of list) rules.push({ ...r });
    },
    reset() {
      rules = [];
    },
    list() {
      return rules.map((r) => ({ ...r }));
    },
    /** The rules that apply to this request; counted rules are used up. */
    take(method, path) {
      const hits = [];
      for (const r of rules) {
        if (r.method && r.method.toUpperCase() !== method) continue;
        if (r.path && !path.startsWith(r.path)) continue;
        if (typeof r.times === 'number') {
          if (r.times <= 0) continue;
          r.times -= 1;
        }
        hits.push(r);
      }
      rules = rules.filter((r) => typeof r.times !== 'number' || r.times > 0);
      return hits;
    },
  };
}
