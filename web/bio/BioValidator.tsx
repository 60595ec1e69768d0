// The warning panel under the code box: the bio's hazards with their lines or samples, and the two
// one-click repairs.
import { APPROVED_MEDIA_PREFIX, type LintResult } from './lint.ts';

export interface BioValidatorProps {
  readonly lint: LintResult;
  readonly onCleanUp: () => void;
  readonly onStraightenQuotes: () => void;
}

const AMBER_BUTTON =
  'rounded px-2 py-1 text-xs font-medium text-white bg-[oklch(66.6%_.179_58.318)] hover:bg-[oklch(76.9%_.188_70.08)]';

/** " (line 3)" or " (lines 1, 2, …)": at most ten numbers. */
export function linesNote(lines: readonly number[]): string {
  if (lines.length === 0) return '';
  if (lines.length === 1) return ` (line ${lines[0]})`;
  return ` (lines ${lines.slice(0, 10).join(', ')}${lines.length > 10 ? '…' : ''})`;
}

export function BioValidator({ lint, onCleanUp, onStraightenQuotes }: BioValidatorProps): React.JSX.Element | null {
  if (lint.ok) return null;
  const types = new Set(lint.issues.map((i) => i.type));
  const count = lint.issues.length;
  return (
    <div
      data-testid="bio-validator"
      className="rounded-lg border border-[#dd740080] bg-[#7b330633] p-3"
    >
      <div className="flex flex-wrap items-center gap-2">
        <h4 className="text-sm font-medium text-[oklch(87.9%_.169_91.605)]">
          {count} issue{count === 1 ? '' : 's'} in this bio
        </h4>
        <div className="ml-auto flex flex-wrap gap-2">
          {(types.has('indented-line') || types.has('blank-line')) && (
            <button type="button" data-testid="clean-up-button" className={AMBER_BUTTON} onClick={onCleanUp}>
              Clean up (strip indents &amp; blank lines)
            </button>
          )}
          {types.has('smart-quote') && (
            <button type="button" data-testid="straighten-quotes-button" className={AMBER_BUTTON} onClick={onStraightenQuotes}>
              Convert to straight quotes
            </button>
          )}
        </div>
      </div>
      <ul className="mt-2 space-y-1 text-xs text-[#fee685e6]">
        {lint.issues.map((issue) => (
          <li key={issue.type} data-issue={issue.type}>
            <span className="font-medium">{issue.message}</span>
            {issue.lines.length > 0 && <span className="text-[#fcbb00cc]">{linesNote(issue.lines)}</span>}
            {issue.samples && (
              <ul className="ml-4 mt-1 list-disc">
                {issue.samples.map((sample, i) => (
                  <li key={i} className="break-all text-[#d4d4d4]">
                    {sample === '' ? '(empty src)' : sample}
                  </li>
                ))}
              </ul>
            )}
          </li>
        ))}
      </ul>
      {types.has('unapproved-image') && (
        <p className="mt-2 text-xs text-[#a3a3a3]">
          Upload images to JanitorAI&apos;s media library and copy the link that starts with{' '}
          <code className="text-[oklch(87.9%_.169_91.605)]">{APPROVED_MEDIA_PREFIX}</code>.
        </p>
      )}
    </div>
  );
}
