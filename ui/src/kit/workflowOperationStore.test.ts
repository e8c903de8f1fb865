import { describe, expect, it } from "vitest";
import {
  createWorkflowOperationStore,
  legacyPendingOperationKey,
  newOperationId,
  pendingOperationsKey,
  readPendingRecord,
  storeMessages,
  type LockManagerLike,
  type StorageLike,
} from "./workflowOperationStore";

class MemoryStorage implements StorageLike {
  items = new Map<string, string>();
  writes = 0;
  failWrites = false;
  failReads = false;
  getItem(key: string) {
    if (this.failReads) throw new Error("denied");
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    if (this.failWrites) throw new Error("quota");
    this.writes += 1;
    this.items.set(key, value);
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
}

const lockNames: string[] = [];
const locks: LockManagerLike = {
  request: async (name, _options, callback) => {
    lockNames.push(name);
    return callback();
  },
};

let counter = 0;
function fixedIds() {
  return {
    randomUUID: () => {
      counter += 1;
      return `1b4e28ba-2fa1-41d2-883f-0016d3cca4${String(counter).padStart(2, "0")}`;
    },
  };
}

function storeOver(storage: MemoryStorage, overrides: Partial<Parameters<typeof createWorkflowOperationStore>[0]> = {}) {
  return createWorkflowOperationStore({ storage: () => storage, locks, insideShell: true, crypto: fixedIds(), ...overrides });
}

const recipe = (revision: number) => ({ schemaVersion: 1, recipeId: "recipe-a", revision });
const record = (operations: unknown, schemaVersion: unknown = 2) => JSON.stringify({ schemaVersion, operations });
const validId = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";

describe("pending workflow operations record", () => {
  it.each([
    ["schema version 1", record([], 1)],
    ["a non-list operations member", record({})],
    ["an upper-case duplicate id", record([
      { operationId: validId, recipeIdentity: "1:a:1" },
      { operationId: validId.toUpperCase(), recipeIdentity: "1:a:2" },
    ])],
    ["a duplicate identity", record([
      { operationId: validId, recipeIdentity: "1:a:1" },
      { operationId: "2b4e28ba-2fa1-41d2-883f-0016d3cca427", recipeIdentity: "1:a:1" },
    ])],
    ["an empty identity", record([{ operationId: validId, recipeIdentity: "" }])],
    ["version digit 9", record([{ operationId: "1b4e28ba-2fa1-91d2-883f-0016d3cca427", recipeIdentity: "1:a:1" }])],
    ["variant digit c", record([{ operationId: "1b4e28ba-2fa1-41d2-c83f-0016d3cca427", recipeIdentity: "1:a:1" }])],
    ["text that is not JSON", "{"],
  ])("%s is invalid and left unchanged", async (_name, text) => {
    const storage = new MemoryStorage();
    storage.items.set(pendingOperationsKey, text);
    const store = storeOver(storage);
    await expect(store.reserveWorkflowOperation(recipe(1))).rejects.toThrow(storeMessages.invalid);
    await expect(store.findPendingWorkflowOperation(recipe(1))).rejects.toThrow(storeMessages.invalid);
    await expect(store.removeWorkflowOperation(validId)).rejects.toThrow(storeMessages.removalFailed);
    expect(storage.items.get(pendingOperationsKey)).toBe(text);
    expect(storage.writes).toBe(0);
  });

  it("an upper-case id read from storage is returned in lower case", () => {
    const storage = new MemoryStorage();
    storage.items.set(pendingOperationsKey, record([{ operationId: validId.toUpperCase(), recipeIdentity: "1:a:1" }]));
    expect(readPendingRecord(storage).operations[0].operationId).toBe(validId);
  });

  it("migrates the legacy entry once and removes the legacy key", () => {
    const storage = new MemoryStorage();
    storage.items.set(legacyPendingOperationKey, JSON.stringify({ operationId: validId.toUpperCase(), recipeIdentity: "1:recipe-a:3" }));
    expect(readPendingRecord(storage).operations).toEqual([{ operationId: validId, recipeIdentity: "1:recipe-a:3" }]);
    expect(storage.items.has(legacyPendingOperationKey)).toBe(false);
    expect(JSON.parse(storage.items.get(pendingOperationsKey)!)).toEqual({
      schemaVersion: 2,
      operations: [{ operationId: validId, recipeIdentity: "1:recipe-a:3" }],
    });
  });

  it("a damaged legacy entry is reported and kept", () => {
    const storage = new MemoryStorage();
    storage.items.set(legacyPendingOperationKey, JSON.stringify({ operationId: "nope", recipeIdentity: "1:a:1" }));
    expect(() => readPendingRecord(storage)).toThrow(storeMessages.legacyInvalid);
    expect(storage.items.has(legacyPendingOperationKey)).toBe(true);
  });

  it("with neither key nothing is written", () => {
    const storage = new MemoryStorage();
    expect(readPendingRecord(storage)).toEqual({ schemaVersion: 2, operations: [] });
    expect(storage.writes).toBe(0);
  });

  it("unreadable storage is reported as unavailable", async () => {
    const storage = new MemoryStorage();
    storage.failReads = true;
    await expect(storeOver(storage).findPendingWorkflowOperation(recipe(1))).rejects.toThrow(storeMessages.unavailable);
  });
});

describe("reserve, look up and remove", () => {
  it("reserving twice for one identity reuses the id; the next revision adds a second entry", async () => {
    const storage = new MemoryStorage();
    const store = storeOver(storage);
    const first = await store.reserveWorkflowOperation(recipe(3));
    expect(first.reused).toBe(false);
    expect(await store.reserveWorkflowOperation(recipe(3))).toEqual({ operationId: first.operationId, reused: true });
    const next = await store.reserveWorkflowOperation(recipe(4));
    expect(next.reused).toBe(false);
    expect(JSON.parse(storage.items.get(pendingOperationsKey)!).operations).toEqual([
      { operationId: first.operationId, recipeIdentity: "1:recipe-a:3" },
      { operationId: next.operationId, recipeIdentity: "1:recipe-a:4" },
    ]);
    expect(await store.findPendingWorkflowOperation(recipe(4))).toBe(next.operationId);
    expect(await store.findPendingWorkflowOperation(recipe(5))).toBeNull();
    expect(lockNames).toContain("kestrum.workflow-operations.v2");
  });

  it("removing the last entry deletes the key; removing an absent id writes nothing", async () => {
    const storage = new MemoryStorage();
    const store = storeOver(storage);
    const { operationId } = await store.reserveWorkflowOperation(recipe(1));
    const writes = storage.writes;
    await store.removeWorkflowOperation("2b4e28ba-2fa1-41d2-883f-0016d3cca427");
    expect(storage.writes).toBe(writes);
    await store.removeWorkflowOperation(operationId);
    expect(storage.items.has(pendingOperationsKey)).toBe(false);
  });

  it("a failed write reports that no physical run was started", async () => {
    const storage = new MemoryStorage();
    storage.failWrites = true;
    await expect(storeOver(storage).reserveWorkflowOperation(recipe(1))).rejects.toThrow(storeMessages.writeFailed);
  });

  it("an invalid generated id is refused", async () => {
    const store = storeOver(new MemoryStorage(), { crypto: { randomUUID: () => "not-a-uuid" } });
    await expect(store.reserveWorkflowOperation(recipe(1))).rejects.toThrow(storeMessages.idInvalid);
  });

  it("a reservation that does not read back is reported", async () => {
    const storage = new MemoryStorage();
    const lossy = { ...storage, getItem: () => null, setItem: () => {}, removeItem: () => {} } as StorageLike;
    await expect(storeOver(storage, { storage: () => lossy }).reserveWorkflowOperation(recipe(1))).rejects.toThrow(storeMessages.verifyFailed);
  });

  it("without Web Locks outside the shell nothing runs", async () => {
    const store = storeOver(new MemoryStorage(), { locks: null, insideShell: false });
    await expect(store.reserveWorkflowOperation(recipe(1))).rejects.toThrow(storeMessages.noLocks);
  });

  it("without Web Locks inside the shell operations run one after another", async () => {
    const storage = new MemoryStorage();
    const store = storeOver(storage, { locks: null });
    const [a, b] = await Promise.all([store.reserveWorkflowOperation(recipe(1)), store.reserveWorkflowOperation(recipe(1))]);
    expect(b).toEqual({ operationId: a.operationId, reused: true });
  });
});

describe("new operation ids", () => {
  it("sets the version and variant bits on random bytes", () => {
    const id = newOperationId({ getRandomValues: (bytes) => bytes.fill(0xff) });
    expect(id).toBe("ffffffff-ffff-4fff-bfff-ffffffffffff");
    expect(newOperationId({ getRandomValues: (bytes) => bytes.fill(0) })).toBe("00000000-0000-4000-8000-000000000000");
  });

  it("without a random source it refuses", () => {
    expect(() => newOperationId(null)).toThrow(storeMessages.noRandom);
  });
});
