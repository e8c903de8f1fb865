// How a status card reads while the program behind the page cannot be reached: its last answer
// is no longer the state of things.
import { coreNotAnsweringMessage } from "../gateway/invokeCommand";

export const notAnsweringCard = { state: "failed", label: "NOT ANSWERING", message: coreNotAnsweringMessage } as const;
