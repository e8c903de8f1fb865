// Keeps the operation id of every workflow run not yet finished with, one per recipe identity, in
// local storage under an exclusive Web Lock. A damaged record is never repaired: every operation
// that reads it fails, and each failure says that no physical run was started.
export const pendingOperationsKey = "kestrum.pending-workflow-operations.v2";
export const legacyPendingOperationKey = "kestrum.pending-workflow-operation.v1";
export const workflowOperationsLockName = "kestrum.workflow-operations.v2";

export const storeMessages = {
  unavailable: "Workflow retry storage is unavailable. No physical run was started.",
  invalid: "Workflow retry state is invalid and requires reconciliation. No physical run was started.",
  legacyInvalid: "Legacy Workflow retry state is invalid and requires reconciliation. No physical run was started.",
  writeFailed: "Workflow could not persist its retry identifier. No physical run was started.",
  idInvalid: "Workflow could not create a durable operation identifier. No physical run was started.",
  verifyFailed: "Workflow could not verify its retry identifier. No physical run was started.",
  removalFailed: "Workflow could not verify removal of its committed retry identifier.",
  noRandom: "Secure random identifiers are unavailable.",
  noLocks: "Workflow retry storage cannot be coordinated across browser windows. No physical run was started.",
} as const;

export interface PendingOperation {
  operationId: string;
  recipeIdentity: string;
}
interface PendingRecord {
  schemaVersion: 2;
  operations: PendingOperation[];
}
export interface RecipeIdentitySource {
  schemaVersion: number;
  recipeId: string;
  revision: number;
}

export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}
export interface LockManagerLike {
  request<T>(name: string, options: { mode: "exclusive" }, callback: () => Promise<T>): Promise<T>;
}
export interface CryptoLike {
  randomUUID?: () => string;
  getRandomValues?: (bytes: Uint8Array) => Uint8Array;
}
export interface StoreEnvironment {
  storage: () => StorageLike;
  locks: LockManagerLike | null;
  insideShell: boolean;
  crypto: CryptoLike | null;
}

const operationIdPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

export function isValidOperationId(id: unknown): id is string {
  return typeof id === "string" && operationIdPattern.test(id);
}

export function recipeIdentity(recipe: RecipeIdentitySource): string {
  return `${recipe.schemaVersion}:${recipe.recipeId}:${recipe.revision}`;
}

export function newOperationId(crypto: CryptoLike | null): string {
  if (crypto?.randomUUID) return crypto.randomUUID();
  if (crypto?.getRandomValues) {
    const bytes = crypto.getRandomValues(new Uint8Array(16));
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    const hex = [...bytes].map((b) => b.toString(16).padStart(2, "0")).join("");
    return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
  }
  throw new Error(storeMessages.noRandom);
}

function fail(message: string): never {
  throw new Error(message);
}

function readKey(storage: StorageLike, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return fail(storeMessages.unavailable);
  }
}

function writeRecord(storage: StorageLike, record: PendingRecord): void {
  try {
    storage.setItem(pendingOperationsKey, JSON.stringify(record));
  } catch {
    fail(storeMessages.writeFailed);
  }
}

function parseCurrent(text: string): PendingRecord {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return fail(storeMessages.invalid);
  }
  if (typeof value !== "object" || value === null) fail(storeMessages.invalid);
  const record = value as { schemaVersion?: unknown; operations?: unknown };
  if (record.schemaVersion !== 2 || !Array.isArray(record.operations)) fail(storeMessages.invalid);
  const identities = new Set<string>();
  const ids = new Set<string>();
  const operations: PendingOperation[] = [];
  for (const entry of record.operations as unknown[]) {
    if (typeof entry !== "object" || entry === null) fail(storeMessages.invalid);
    const { operationId, recipeIdentity: identity } = entry as { operationId?: unknown; recipeIdentity?: unknown };
    if (!isValidOperationId(operationId) || typeof identity !== "string" || identity.length === 0) {
      fail(storeMessages.invalid);
    }
    const id = operationId.toLowerCase();
    if (identities.has(identity) || ids.has(id)) fail(storeMessages.invalid);
    identities.add(identity);
    ids.add(id);
    operations.push({ operationId: id, recipeIdentity: identity });
  }
  return { schemaVersion: 2, operations };
}

export function readPendingRecord(storage: StorageLike): PendingRecord {
  const current = readKey(storage, pendingOperationsKey);
  if (current !== null) return parseCurrent(current);
  const legacy = readKey(storage, legacyPendingOperationKey);
  if (legacy === null) return { schemaVersion: 2, operations: [] };
  let entry: { operationId?: unknown; recipeIdentity?: unknown };
  try {
    entry = JSON.parse(legacy) as typeof entry;
  } catch {
    return fail(storeMessages.legacyInvalid);
  }
  if (
    typeof entry !== "object" ||
    entry === null ||
    !isValidOperationId(entry.operationId) ||
    typeof entry.recipeIdentity !== "string" ||
    entry.recipeIdentity.length === 0
  ) {
    fail(storeMessages.legacyInvalid);
  }
  const migrated: PendingRecord = {
    schemaVersion: 2,
    operations: [{ operationId: (entry.operationId as string).toLowerCase(), recipeIdentity: entry.recipeIdentity as string }],
  };
  writeRecord(storage, migrated);
  try {
    storage.removeItem(legacyPendingOperationKey);
  } catch {
    // The current key now wins over the legacy one, so a leftover legacy entry is harmless.
  }
  return migrated;
}

export function createWorkflowOperationStore(env: StoreEnvironment) {
  let chain: Promise<unknown> = Promise.resolve();

  function exclusive<T>(work: () => T): Promise<T> {
    if (env.locks) return env.locks.request(workflowOperationsLockName, { mode: "exclusive" }, async () => work());
    if (!env.insideShell) return Promise.reject(new Error(storeMessages.noLocks));
    const next = chain.then(
      () => work(),
      () => work(),
    );
    chain = next.catch(() => undefined);
    return next;
  }

  function storage(): StorageLike {
    try {
      return env.storage();
    } catch {
      return fail(storeMessages.unavailable);
    }
  }

  async function reserveWorkflowOperation(recipe: RecipeIdentitySource): Promise<{ operationId: string; reused: boolean }> {
    return exclusive(() => {
      const store = storage();
      const identity = recipeIdentity(recipe);
      const record = readPendingRecord(store);
      const existing = record.operations.find((o) => o.recipeIdentity === identity);
      if (existing) return { operationId: existing.operationId, reused: true };
      const operationId = newOperationId(env.crypto).toLowerCase();
      if (!isValidOperationId(operationId)) fail(storeMessages.idInvalid);
      const written: PendingRecord = { schemaVersion: 2, operations: [...record.operations, { operationId, recipeIdentity: identity }] };
      writeRecord(store, written);
      let check: PendingRecord;
      try {
        check = readPendingRecord(store);
      } catch {
        return fail(storeMessages.verifyFailed);
      }
      const found = check.operations.some((o) => o.operationId === operationId && o.recipeIdentity === identity);
      if (check.operations.length !== written.operations.length || !found) fail(storeMessages.verifyFailed);
      return { operationId, reused: false };
    });
  }

  async function findPendingWorkflowOperation(recipe: RecipeIdentitySource): Promise<string | null> {
    const identity = recipeIdentity(recipe);
    return readPendingRecord(storage()).operations.find((o) => o.recipeIdentity === identity)?.operationId ?? null;
  }

  async function removeWorkflowOperation(operationId: string): Promise<void> {
    return exclusive(() => {
      try {
        const store = storage();
        const record = readPendingRecord(store);
        const remaining = record.operations.filter((o) => o.operationId !== operationId);
        if (remaining.length === record.operations.length) return;
        if (remaining.length === 0) store.removeItem(pendingOperationsKey);
        else store.setItem(pendingOperationsKey, JSON.stringify({ schemaVersion: 2, operations: remaining }));
        if (readPendingRecord(store).operations.some((o) => o.operationId === operationId)) throw new Error();
      } catch {
        fail(storeMessages.removalFailed);
      }
    });
  }

  return { reserveWorkflowOperation, findPendingWorkflowOperation, removeWorkflowOperation, newOperationId: () => newOperationId(env.crypto) };
}

export function browserStoreEnvironment(): StoreEnvironment {
  const nav = navigator as Navigator & { locks?: LockManagerLike };
  return {
    storage: () => window.localStorage,
    locks: nav.locks ?? null,
    // The command bridge is the core's own origin: the custom scheme in the window, loopback under --serve.
    insideShell: window.location.protocol === "kestrum:" || window.location.hostname === "127.0.0.1",
    crypto: (window.crypto as unknown as CryptoLike | undefined) ?? null,
  };
}
