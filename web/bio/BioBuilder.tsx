// The Builder tab of the bio editor: themed sections that compile into bio HTML. The sections and
// the theme are the builder's own work, stored after every change; the bio changes only when the
// user applies the compiled HTML.

import { useEffect, useMemo, useRef, useState, type DragEvent } from 'react';
import { confirmAction } from '../cardfiles/save';
import {
  BUILDER_THEMES,
  COMPAT_TEST_SECTIONS,
  COMPAT_TEST_THEME_ID,
  REVEAL_GUIDANCE,
  REVEAL_OPTIONS,
  compileBuilderHtml,
  createBuilderSection,
  getBuilderTheme,
  imageUrls,
  isReveal,
  moveSection,
  parseImageLines,
  textOf,
  updateSection,
  validateRiskyCss,
  withMember,
  wrapPreviewDocument,
  type BuilderSection,
} from './builder';
import { loadBuilderState, saveBuilderState } from './builderState';
import { APPROVED_MEDIA_PREFIX } from './lint';

export interface BioBuilderProps {
  /** The current bio HTML; only compared with the compiled HTML. */
  readonly value: string;
  /** Receives the compiled HTML when the user applies it. */
  readonly onChange: (html: string) => void;
  /** JanitorAI colours for the preview document. */
  readonly janitor?: boolean;
}

/** The data type that marks a drag started on a section card's handle. */
export const SECTION_DRAG_TYPE = 'application/x-quorvel-section';

const COMPAT_QUESTION = 'Replace the current sections with the compatibility test card?';

const FIELD =
  'w-full rounded border border-gray-700 bg-gray-900 px-2 py-1 text-sm text-gray-100 ' +
  'placeholder:text-gray-500 focus:border-orange-500 focus:outline-none';
const MONO_FIELD = `${FIELD} resize-y font-mono`;
const CAPTION = 'mb-1 block text-xs text-gray-400';
const TOOL_BUTTON =
  'rounded-md bg-gray-700 px-3 py-1 text-sm text-gray-100 transition-colors hover:bg-gray-600';
const ICON_BUTTON =
  'rounded px-2 py-0.5 text-sm text-gray-300 hover:bg-gray-600 disabled:cursor-not-allowed disabled:opacity-40';

function plural(n: number, word: string): string {
  return `${n} ${word}${n === 1 ? '' : 's'}`;
}

/** The status line: sections, compiled length, what was applied and whether the bio matches. */
export function builderStatus(count: number, compiled: string, applied: number | null, value: string): string {
  let status = `${plural(count, 'section')} · ${compiled.length.toLocaleString()} chars compiled`;
  if (applied !== null) status += ` · applied (${applied.toLocaleString()})`;
  return status + (compiled === value ? ' · matches bio' : ' · differs from bio');
}

/** The image URL box: shows the list, but keeps what the user types as it is while it has focus. */
function ImageBox({
  section,
  onImages,
}: {
  readonly section: BuilderSection;
  readonly onImages: (images: readonly string[]) => void;
}): React.JSX.Element {
  const [draft, setDraft] = useState<string | null>(null);
  const listed = imageUrls(section).join('\n');
  return (
    <label className="block">
      <span className={CAPTION}>Image URLs (one per line, approved host only)</span>
      <textarea
        data-testid={`section-images-${section.id}`}
        className={MONO_FIELD}
        rows={2}
        spellCheck={false}
        placeholder={`${APPROVED_MEDIA_PREFIX}...`}
        value={draft ?? listed}
        onFocus={() => setDraft(listed)}
        onBlur={() => setDraft(null)}
        onChange={(e) => {
          setDraft(e.target.value);
          onImages(parseImageLines(e.target.value));
        }}
      />
    </label>
  );
}

interface SectionCardProps {
  readonly section: BuilderSection;
  readonly index: number;
  readonly count: number;
  readonly onChange: (id: string, change: (s: BuilderSection) => BuilderSection) => void;
  readonly onMove: (from: number, to: number) => void;
  readonly onDelete: (id: string) => void;
  readonly onDragStart: (index: number) => void;
  readonly onDragEnd: () => void;
  readonly onDrop: (index: number) => void;
}

const isSectionDrag = (e: DragEvent): boolean => e.dataTransfer.types.includes(SECTION_DRAG_TYPE);

function SectionCard({
  section,
  index,
  count,
  onChange,
  onMove,
  onDelete,
  onDragStart,
  onDragEnd,
  onDrop,
}: SectionCardProps): React.JSX.Element {
  const cardRef = useRef<HTMLDivElement>(null);
  const { id } = section;
  const n = index + 1;
  const set = <K extends keyof BuilderSection>(key: K, value: BuilderSection[K] | undefined): void =>
    onChange(id, (s) => withMember(s, key, value));
  const riskyCss = textOf(section.riskyCss);
  const cssError = riskyCss === '' ? null : validateRiskyCss(riskyCss);
  const reveal = isReveal(section.reveal) ? section.reveal : undefined;

  return (
    <div
      ref={cardRef}
      data-testid={`section-card-${id}`}
      className="space-y-2 rounded-lg border border-gray-700 bg-[#262626]/50 p-3"
      onDragOver={(e) => {
        if (!isSectionDrag(e)) return;
        e.preventDefault();
        e.dataTransfer.dropEffect = 'move';
      }}
      onDrop={(e) => {
        if (!isSectionDrag(e)) return;
        e.preventDefault();
        onDrop(index);
      }}
    >
      <div className="flex items-center gap-2">
        <span
          aria-hidden="true"
          title="Drag to reorder"
          className="cursor-grab select-none px-1 text-gray-500"
          draggable
          onDragStart={(e) => {
            e.dataTransfer.setData(SECTION_DRAG_TYPE, id);
            e.dataTransfer.effectAllowed = 'move';
            if (cardRef.current) e.dataTransfer.setDragImage(cardRef.current, 16, 16);
            onDragStart(index);
          }}
          onDragEnd={onDragEnd}
        >
          ⠿
        </span>
        <input
          data-testid={`section-title-${id}`}
          aria-label={`Section ${n} title`}
          placeholder="Section title"
          className={FIELD}
          value={textOf(section.title)}
          onChange={(e) => set('title', e.target.value)}
        />
        <button
          type="button"
          data-testid={`move-up-${id}`}
          aria-label={`Move section ${n} up`}
          className={ICON_BUTTON}
          disabled={index === 0}
          onClick={() => onMove(index, index - 1)}
        >
          ↑
        </button>
        <button
          type="button"
          data-testid={`move-down-${id}`}
          aria-label={`Move section ${n} down`}
          className={ICON_BUTTON}
          disabled={index === count - 1}
          onClick={() => onMove(index, index + 1)}
        >
          ↓
        </button>
        <button
          type="button"
          data-testid={`delete-section-${id}`}
          aria-label={`Delete section ${n}`}
          className={`${ICON_BUTTON} hover:text-red-400`}
          onClick={() => onDelete(id)}
        >
          ×
        </button>
      </div>
      <textarea
        data-testid={`section-body-${id}`}
        aria-label={`Section ${n} body`}
        placeholder="Section body (plain text — newlines become <br>)"
        className={MONO_FIELD}
        rows={3}
        value={textOf(section.body)}
        onChange={(e) => set('body', e.target.value)}
      />
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
        <ImageBox section={section} onImages={(images) => set('images', images)} />
        <div className="space-y-2">
          <label className="block">
            <span className={CAPTION}>Reveal</span>
            <select
              data-testid={`section-reveal-${id}`}
              className={FIELD}
              value={reveal ?? ''}
              onChange={(e) => set('reveal', isReveal(e.target.value) ? e.target.value : undefined)}
            >
              {REVEAL_OPTIONS.map((o) => (
                <option key={o.value} value={o.value}>
                  {o.label}
                </option>
              ))}
            </select>
          </label>
          <label className="flex items-center gap-2 text-sm text-gray-300">
            <input
              type="checkbox"
              data-testid={`section-divider-${id}`}
              checked={section.divider === true}
              onChange={(e) => set('divider', e.target.checked)}
            />
            Divider below
          </label>
          <label className="block">
            <span className={CAPTION}>Risky CSS (advanced — validated)</span>
            <input
              data-testid={`section-css-${id}`}
              className={`${FIELD} font-mono`}
              spellCheck={false}
              placeholder="text-shadow:0 0 6px #ff0000;"
              value={riskyCss}
              onChange={(e) => set('riskyCss', e.target.value === '' ? undefined : e.target.value)}
            />
          </label>
          {cssError !== null && (
            <p data-testid={`css-error-${id}`} className="text-xs text-red-400">
              {cssError}
            </p>
          )}
        </div>
      </div>
      {reveal !== undefined && (
        <p data-testid={`reveal-guidance-${id}`} className="text-xs text-[#ffd236]/80">
          {REVEAL_GUIDANCE[reveal]}
        </p>
      )}
    </div>
  );
}

/** The section builder: theme, sections, compiled preview and "Apply to Bio". */
export function BioBuilder({ value, onChange, janitor = false }: BioBuilderProps): React.JSX.Element {
  const [initial] = useState(loadBuilderState);
  const [sections, setSections] = useState<readonly BuilderSection[]>(initial.sections);
  const [themeId, setThemeId] = useState(initial.themeId);
  const [applied, setApplied] = useState<number | null>(null);
  // The index of the card whose handle started the drag under way; none between drags.
  const dragged = useRef<number | null>(null);

  useEffect(() => saveBuilderState({ sections, themeId }), [sections, themeId]);

  const theme = getBuilderTheme(themeId);
  // Nothing to compile without sections: the status then reads 0 chars and nothing can be applied.
  const compiled = useMemo(
    () => (sections.length === 0 ? '' : compileBuilderHtml(sections, theme)),
    [sections, theme],
  );
  const previewDocument = useMemo(() => wrapPreviewDocument(compiled, janitor), [compiled, janitor]);

  const move = (from: number, to: number): void => setSections((list) => moveSection(list, from, to));
  const change = (id: string, fn: (s: BuilderSection) => BuilderSection): void =>
    setSections((list) => updateSection(list, id, fn));

  async function loadCompatibilityCard(): Promise<void> {
    if (sections.length > 0 && !(await confirmAction(COMPAT_QUESTION))) return;
    setSections(COMPAT_TEST_SECTIONS.map((s) => ({ ...s, images: [...s.images] })));
    setThemeId(COMPAT_TEST_THEME_ID);
  }

  function apply(): void {
    onChange(compiled);
    setApplied(compiled.length);
  }

  return (
    <div data-testid="bio-builder" className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2">
        <label className="flex items-center gap-2 text-sm text-gray-300">
          Theme
          <select
            data-testid="bio-theme-select"
            className="rounded border border-gray-700 bg-gray-900 px-2 py-1 text-sm text-gray-100 focus:border-orange-500 focus:outline-none"
            value={theme.id}
            onChange={(e) => setThemeId(e.target.value)}
          >
            {BUILDER_THEMES.map((t) => (
              <option key={t.id} value={t.id}>
                {t.name}
              </option>
            ))}
          </select>
        </label>
        <button
          type="button"
          data-testid="add-section-button"
          className={TOOL_BUTTON}
          onClick={() => setSections((list) => [...list, createBuilderSection()])}
        >
          + Add section
        </button>
        <button
          type="button"
          data-testid="load-compat-button"
          title="Loads throwaway sections that exercise risky JanitorAI features"
          className={TOOL_BUTTON}
          onClick={() => void loadCompatibilityCard()}
        >
          Load compatibility test
        </button>
        <button
          type="button"
          data-testid="apply-to-bio-button"
          className="rounded-md bg-orange-600 px-3 py-1 text-sm font-medium text-white transition-colors hover:bg-orange-500 disabled:cursor-not-allowed disabled:opacity-40"
          disabled={sections.length === 0}
          onClick={apply}
        >
          Apply to Bio
        </button>
        <span data-testid="bio-builder-status" className="text-xs text-gray-400">
          {builderStatus(sections.length, compiled, applied, value)}
        </span>
      </div>

      {sections.length === 0 ? (
        <p className="text-sm text-gray-500">
          No sections yet. Add one, or load the compatibility test card to try risky features.
        </p>
      ) : (
        <div data-testid="section-list" className="flex flex-col gap-3">
          {sections.map((section, index) => (
            <SectionCard
              key={section.id}
              section={section}
              index={index}
              count={sections.length}
              onChange={change}
              onMove={move}
              onDelete={(id) => setSections((list) => list.filter((s) => s.id !== id))}
              onDragStart={(i) => {
                dragged.current = i;
              }}
              onDragEnd={() => {
                dragged.current = null;
              }}
              onDrop={(to) => {
                const from = dragged.current;
                dragged.current = null;
                if (from !== null) move(from, to);
              }}
            />
          ))}
        </div>
      )}

      <div>
        <iframe
          data-testid="bio-builder-preview"
          title="Compiled bio preview"
          sandbox=""
          srcDoc={previewDocument}
          className="h-64 w-full rounded border border-gray-600 bg-[#1a1a1a]"
        />
        <p className="mt-1 text-xs text-gray-400">
          Compiled preview. &quot;Apply to Bio&quot; replaces the bio HTML — the Code tab&apos;s validator still has the
          final say.
        </p>
      </div>
    </div>
  );
}
