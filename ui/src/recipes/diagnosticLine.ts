// A setup or execution diagnostics line, composed by the core in English, is looked up whole; one
// that ends in a reason ("… quality Good - Calibration line length is good.") carries a core
// message of its own, looked up on its own, so that the reason reads in the reader's language
// while the rest of the line stays as the core wrote it. The execution summary indents a step's
// detail lines under the step; the indent is kept and the text after it looked up.
import { joinMessages, type DeferredMessage } from "../i18n/messages";

const withReason = /^(.+?) - ([^|]+)$/s;
const indented = /^(\s+)(\S[\s\S]*)$/;

function unindentedLine(line: string): DeferredMessage {
  const m = withReason.exec(line);
  return m ? joinMessages([m[1], m[2]], " - ") : line;
}

export function diagnosticLine(line: string): DeferredMessage {
  const m = indented.exec(line);
  return m ? joinMessages([m[1], unindentedLine(m[2])], "") : unindentedLine(line);
}
