// A setup or execution diagnostics line, composed by the core in English, is looked up whole: a
// line the catalogue does not hold stays as the core wrote it, even where it ends in a reason the
// catalogue knows, so that no line reads half in one language. The execution summary indents a
// step's detail lines under the step; the indent is kept and the text after it looked up.
import { joinMessages, type DeferredMessage } from "../i18n/messages";

const indented = /^(\s+)(\S[\s\S]*)$/;

export function diagnosticLine(line: string): DeferredMessage {
  const m = indented.exec(line);
  return m ? joinMessages([m[1], m[2]], "") : line;
}
