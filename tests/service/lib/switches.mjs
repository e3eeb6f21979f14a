// Test switches: rules that make matching requests slow, fail with a `detail`, lose their reply or answer 401.
//
// A rule: { path?: prefix of the path after "/api/v1" (default: every path), method?: "GET"…,
//           delayMs?, hold? (waits until `release()`), status? + detail? (failure), drop? (connection destroyed),
//           unauthorized? (401), times? (how many requests it applies to; default unlimited) }
// Held requests let a test see what arrives while nothing has been answered, without guessing a delay.

export function createSwitches() {
  let rules = [];
  let held = [];
  return {
    /** Waits until the held requests are released. */
    hold() {
      return new Promise((resolve) => held.push(resolve));
    },
    /** How many requests are held now. */
    heldCount() {
      return held.length;
    },
    /** Lets every held request go on. */
    release() {
      const waiting = held;
      held = [];
      for (const go of waiting) go();
    },
    /** Adds one rule or a list of rules. */
    set(ruleOrRules) {
      const list = Array.isArray(ruleOrRules) ? ruleOrRules : [ruleOrRules];
      for (const r of list) rules.push({ ...r });
    },
    reset() {
      rules = [];
      this.release();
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
