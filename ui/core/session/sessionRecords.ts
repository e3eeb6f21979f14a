// The records the session store holds: user, points, the current shop, task errors, references, messages.

export interface UserInfo {
  id?: number | string;
  username?: string;
  nickname?: string;
  phone?: string;
  email?: string;
  isAdmin?: boolean;
  [extra: string]: unknown;
}

export interface PointsDetail {
  balance?: number;
  resourcePack?: number;
  monthlyQuota?: number;
  monthlyConsumed?: number;
  planType?: string;
  planExpires?: string;
  planStart?: string;
}

export interface PointsChange {
  delta: number;
  balance: number;
  target: 'monthly' | 'resource' | 'points';
  source: 'refund' | 'charge';
  reason?: string;
  ts: number;
}

export interface CurrentShop {
  id: string | number;
  name: string;
  rootPath: string;
  [extra: string]: unknown;
}

export interface TaskError {
  id: string | number;
  message: string;
  taskType?: string;
  time: number;
}

export interface ReferenceImage {
  id: string;
  url: string;
  type: string;
  weight: number;
  rawMatch: string;
}

export interface MessageApi {
  warning(content: string): unknown;
  success(content: string): unknown;
  error(content: string): unknown;
  info(content: string): unknown;
}

export interface FunctionEntry {
  entry_key?: string;
  allow_user_select?: boolean;
  [extra: string]: unknown;
}
