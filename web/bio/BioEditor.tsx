// The JanitorAI bio editor: a Code tab (HTML code box with section bands, link navigation, an
// editable live preview, the validator, templates and bio JSON files) and a Builder tab (the
// section builder). It owns no card data: it shows `value` and reports every new text through
// `onChange`; of its own it remembers only the tab and the view mode.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { useAutoGrow } from '../settings/useAutoGrow.ts';
import { lazyView, ViewLoadFailed } from '../settings/lazyView';
import { BioTemplatesMenu } from './BioTemplatesMenu.tsx';
import { BioValidator } from './BioValidator.tsx';
import { exportBioJson, importBioJson } from './bioJson.ts';
import {
  loadBioTab,
  loadBioViewMode,
  saveBioTab,
  saveBioViewMode,
  type BioTab,
  type BioViewMode,
} from './bioViewState.ts';
import { BAND_EDGE_COLORS, bandColorIndex, LINK_KIND_CHIP_COLORS, sectionAtLine } from './codeBands.ts';
import { CodeView, INITIAL_CODE_VIEW_STATE, type CodeViewState } from './CodeView.tsx';
import { EditableBioPreview } from './EditableBioPreview.tsx';
import { cleanUpBio, countLines, lintBio, normalizeNewlines, straightenQuotesInHtml } from './lint.ts';
import { cycleIndex, LINK_KIND_LABELS, lineNumberAt, scanBioLinks, scanBioSections, type BioLink } from './scan.ts';
import { loadBioTemplates, type BioTemplate } from './templates.ts';
import { useAfterPaint } from './useAfterPaint.ts';
import { useQuietValue } from './useQuietValue.ts';

export const BUILDER_LOAD_FAILED = 'The builder could not be loaded. Switch to the Code tab and back to retry.';

// The builder tab is not on the first screen: its script loads apart from the page's.
const BioBuilder = lazyView(
  () => import('./BioBuilder.tsx').then((m) => m.BioBuilder),
  () => <ViewLoadFailed text={BUILDER_LOAD_FAILED} />,
);

export interface BioEditorProps {
  /** The bio HTML (the card's `personality`). */
  readonly value: string;
  /** Called with the whole new text after every change made here. */
  readonly onChange: (bio: string) => void;
  /** JanitorAI colours for the preview documents. */
  readonly janitor?: boolean;
}

const TABS: readonly { readonly id: BioTab; readonly label: string }[] = [
  { id: 'code', label: 'Code' },
  { id: 'builder', label: 'Builder' },
];

const VIEW_MODES: readonly { readonly mode: BioViewMode; readonly label: string }[] = [
  { mode: 'html', label: 'HTML' },
  { mode: 'preview', label: 'Preview' },
  { mode: 'both', label: 'Both' },
];

const TOOL_BUTTON = 'rounded border border-gray-700 bg-gray-800 px-2 py-1 text-xs text-gray-200 hover:bg-gray-700';
const PROBLEM_RED = 'oklch(70.4% .191 22.216)';

function tabClass(selected: boolean): string {
  return `-mb-px border-b-2 px-3 py-1.5 text-sm ${
    selected ? 'border-orange-500 text-gray-100' : 'border-transparent text-gray-400 hover:text-gray-200'
  }`;
}

export function BioEditor({ value, onChange, janitor = false }: BioEditorProps): React.JSX.Element {
  const [tab, setTab] = useState<BioTab>(loadBioTab);
  const [viewMode, setViewMode] = useState<BioViewMode>(loadBioViewMode);
  const [menuOpen, setMenuOpen] = useState(false);
  const [templates, setTemplates] = useState<readonly BioTemplate[]>(loadBioTemplates);
  const [caretLine, setCaretLine] = useState(1);
  const [linkIndex, setLinkIndex] = useState(-1);
  const [codeState, setCodeState] = useState<CodeViewState>(INITIAL_CODE_VIEW_STATE);
  const textBoxRef = useRef<HTMLTextAreaElement | null>(null);
  const fileRef = useRef<HTMLInputElement>(null);
  const autoGrow = useAutoGrow('bio');

  useEffect(() => saveBioTab(tab), [tab]);
  useEffect(() => saveBioViewMode(viewMode), [viewMode]);

  const codeShown = tab === 'code' && viewMode !== 'preview';
  // The code box and all that is read from it follow edits typed in the preview once they pause;
  // the bio itself (`value`) takes each one at once. Only such an edit waits: the text the preview
  // has just reported, while the box has not the keyboard. Any other change (the box's own typing
  // and undo above all) shows at once.
  const previewText = useRef<string | null>(null);
  const onPreviewChange = useCallback(
    (html: string) => {
      previewText.current = html;
      onChange(html);
    },
    [onChange],
  );
  const boxHasKeys = textBoxRef.current !== null && textBoxRef.current === textBoxRef.current.ownerDocument.activeElement;
  const late = value === previewText.current && !boxHasKeys;
  // A click into the box puts the caret in the text the box shows: the box follows once the press
  // ends (the caret then moves with its character), not while it puts or drags the selection.
  const [boxPressed, setBoxPressed] = useState(false);
  const [codeValue, showCodeNow] = useQuietValue(value, late, codeShown, boxPressed);
  const onBoxPress = useCallback(
    (pressed: boolean) => {
      setBoxPressed(pressed);
      if (!pressed) showCodeNow();
    },
    [showCodeNow],
  );
  // The preview's note names one change: once the bio has taken it, or any other, it is spent.
  useLayoutEffect(() => {
    previewText.current = null;
  }, [value]);
  // Scanned over the text the code box holds, so every position is a position in that box.
  const boxText = useMemo(() => normalizeNewlines(codeValue), [codeValue]);
  const sections = useMemo(() => scanBioSections(boxText), [boxText]);
  // The links and the checks may follow a paint later, except a current link: the code box marks it.
  const paintedValue = useAfterPaint(codeValue);
  const linkText = useMemo(() => normalizeNewlines(paintedValue), [paintedValue]);
  const links = useMemo(() => scanBioLinks(linkIndex >= 0 ? boxText : linkText), [linkIndex, boxText, linkText]);
  const lint = useMemo(() => lintBio(paintedValue), [paintedValue]);
  const lineCount = useMemo(() => countLines(codeValue), [codeValue]);

  const currentSection = sectionAtLine(sections, caretLine);
  const currentLink: BioLink | null = links[linkIndex] ?? null;

  const onCaret = useCallback((text: string, caret: number) => setCaretLine(lineNumberAt(text, caret)), []);

  const step = (direction: 1 | -1): void => {
    // The box first shows the bio as it is now, so the link is selected in the text typed over.
    if (codeShown) flushSync(showCodeNow);
    // The links of the text as it is now: the shown list may be a paint, or the box, behind.
    const text = normalizeNewlines(value);
    const fresh = linkIndex >= 0 && text === boxText ? links : scanBioLinks(text);
    const next = cycleIndex(linkIndex, fresh.length, direction);
    if (next < 0) return;
    setLinkIndex(next);
    const box = textBoxRef.current;
    if (!codeShown || !box) return;
    const link = fresh[next];
    box.focus({ preventScroll: true });
    box.setSelectionRange(link.start, link.end);
    setCaretLine(link.line);
  };

  const pickFile = (event: React.ChangeEvent<HTMLInputElement>): void => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (file) void importBioJson(file, value, onChange);
  };

  return (
    <div className="flex flex-col gap-2" data-testid="bio-editor">
      <div role="tablist" className="flex border-b border-gray-700">
        {TABS.map(({ id, label }) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            data-testid={`tab-${id}`}
            className={tabClass(tab === id)}
            onClick={() => setTab(id)}
          >
            {label}
          </button>
        ))}
      </div>

      {tab === 'builder' ? (
        <BioBuilder value={value} onChange={onChange} janitor={janitor} />
      ) : (
        <>
          <div className="flex flex-wrap items-center gap-2">
            <div className="relative">
              <button
                type="button"
                data-testid="insert-template-button"
                aria-expanded={menuOpen}
                className={TOOL_BUTTON}
                onClick={() => setMenuOpen((open) => !open)}
              >
                Insert template ▾
              </button>
              {menuOpen && (
                <BioTemplatesMenu
                  value={value}
                  onChange={onChange}
                  templates={templates}
                  onTemplates={setTemplates}
                  onClose={() => setMenuOpen(false)}
                />
              )}
            </div>
            <button
              type="button"
              data-testid="export-bio-json"
              title="Download the bio as a JSON file"
              className={TOOL_BUTTON}
              onClick={() => exportBioJson(value)}
            >
              Export JSON
            </button>
            <button
              type="button"
              data-testid="import-bio-json"
              title="Load a bio from a JSON file"
              className={TOOL_BUTTON}
              onClick={() => fileRef.current?.click()}
            >
              Import JSON
            </button>
            <input
              ref={fileRef}
              type="file"
              accept=".json,application/json"
              hidden
              data-testid="import-bio-json-input"
              onChange={pickFile}
            />
            <div role="group" aria-label="Link navigation" data-testid="bio-link-nav" className="flex items-center gap-1 text-xs text-gray-300">
              <span>Links {links.length}</span>
              <LinkStepButton label="Previous link" testId="link-prev" disabled={links.length === 0} onClick={() => step(-1)}>
                ↑
              </LinkStepButton>
              <span data-testid="bio-link-position">
                {currentLink ? currentLink.id + 1 : 0}/{links.length}
              </span>
              <LinkStepButton label="Next link" testId="link-next" disabled={links.length === 0} onClick={() => step(1)}>
                ↓
              </LinkStepButton>
            </div>
            <span className="text-xs text-gray-500">
              No blank lines, no indentation — JanitorAI&apos;s Markdown pass breaks on them.
            </span>
            <div role="group" aria-label="Editor view" className="ml-auto flex overflow-hidden rounded border border-gray-700">
              {VIEW_MODES.map(({ mode, label }) => (
                <button
                  key={mode}
                  type="button"
                  data-testid={`view-${mode}`}
                  aria-pressed={viewMode === mode}
                  className={`px-2 py-1 text-xs ${
                    viewMode === mode ? 'bg-orange-600 text-white' : 'bg-gray-800 text-gray-300 hover:bg-gray-700'
                  }`}
                  onClick={() => setViewMode(mode)}
                >
                  {label}
                </button>
              ))}
            </div>
          </div>

          <div className="flex min-h-5 flex-wrap items-center gap-x-4 gap-y-1 text-xs text-gray-300">
            <span data-testid="bio-section-indicator" className="flex items-center gap-1.5">
              <span
                data-testid="bio-section-swatch"
                className="inline-block h-2.5 w-2.5 rounded-sm"
                style={{ background: BAND_EDGE_COLORS[bandColorIndex(currentSection?.id ?? 0)] }}
              />
              <span>{currentSection ? currentSection.label : 'No section'}</span>
              {currentSection && (
                <span className="text-gray-500">
                  lines {currentSection.startLine}–{currentSection.endLine}
                </span>
              )}
            </span>
            {currentLink && <ActiveLink link={currentLink} />}
          </div>

          <div className={`grid gap-3 ${viewMode === 'both' ? 'lg:grid-cols-2' : ''}`}>
            {viewMode !== 'preview' && (
              <CodeView
                text={boxText}
                charCount={codeValue.length}
                lineCount={lineCount}
                sections={sections}
                currentSectionId={currentSection?.id ?? null}
                currentLink={currentLink}
                currentLinkIndex={linkIndex}
                viewMode={viewMode}
                autoGrow={autoGrow}
                state={codeState}
                onState={setCodeState}
                onChange={onChange}
                onCaret={onCaret}
                onBoxFocus={showCodeNow}
                onBoxPress={onBoxPress}
                textBoxRef={textBoxRef}
              />
            )}
            {viewMode !== 'html' && (
              <div>
                <EditableBioPreview
                  html={value}
                  onChange={onPreviewChange}
                  janitor={janitor}
                  testId="bio-preview"
                  className={`w-full rounded-lg border border-gray-700 bg-[#1a1a1a] ${viewMode === 'preview' ? 'h-96' : 'h-80'}`}
                />
                <p className="mt-1 text-xs text-gray-500">
                  Click into the preview to edit it directly — changes sync back to the HTML on the left. Fonts fall
                  back locally; JanitorAI&apos;s preloaded fonts only appear on the site.
                </p>
              </div>
            )}
          </div>

          <BioValidator
            lint={lint}
            onCleanUp={() => onChange(cleanUpBio(value))}
            onStraightenQuotes={() => onChange(straightenQuotesInHtml(value))}
          />
        </>
      )}
    </div>
  );
}

/** A step of the link navigation; its tooltip and accessible name are the same text. */
function LinkStepButton({
  label,
  testId,
  disabled,
  onClick,
  children,
}: {
  readonly label: string;
  readonly testId: string;
  readonly disabled: boolean;
  readonly onClick: () => void;
  readonly children: React.ReactNode;
}): React.JSX.Element {
  return (
    <button
      type="button"
      data-testid={testId}
      title={label}
      aria-label={label}
      disabled={disabled}
      className={`${TOOL_BUTTON} disabled:opacity-40`}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

function ActiveLink({ link }: { readonly link: BioLink }): React.JSX.Element {
  const chip = LINK_KIND_CHIP_COLORS[link.kind];
  return (
    <span data-testid="bio-active-link" className="flex min-w-0 items-center gap-1.5">
      <span
        data-testid="bio-link-kind"
        className={`rounded px-1.5 py-0.5 text-[10px] uppercase tracking-wider ${chip.background ? '' : 'bg-gray-700'}`}
        style={{ background: chip.background, color: chip.text }}
      >
        {LINK_KIND_LABELS[link.kind]}
      </span>
      <span className="max-w-80 truncate font-mono" title={link.value}>
        {link.value === '' ? '(empty)' : link.value}
      </span>
      <span className="text-gray-500">line {link.line}</span>
      {link.issues.map((issue) => (
        <span key={issue} style={{ color: PROBLEM_RED }}>
          {issue}
        </span>
      ))}
    </span>
  );
}
