// The "Insert template" menu: the starter template, the saved templates (insert or delete), and
// saving the current bio as a template.
import { confirmAction } from '../cardfiles/save.ts';
import { isBlank } from './lint.ts';
import {
  addBioTemplate,
  deleteBioTemplate,
  loadBioTemplates,
  STARTER_TEMPLATE,
  TEMPLATE_NOT_SAVED_MESSAGE,
  type BioTemplate,
} from './templates.ts';

export const REPLACE_WITH_TEMPLATE_QUESTION = 'Replace the current bio with this template?';
export const NOTHING_TO_SAVE_ALERT = 'Nothing to save - the bio is empty.';

export interface BioTemplatesMenuProps {
  readonly value: string;
  readonly onChange: (bio: string) => void;
  readonly templates: readonly BioTemplate[];
  readonly onTemplates: (templates: readonly BioTemplate[]) => void;
  readonly onClose: () => void;
}

export function BioTemplatesMenu({ value, onChange, templates, onTemplates, onClose }: BioTemplatesMenuProps): React.JSX.Element {
  const insert = async (html: string): Promise<void> => {
    if (value !== '' && !(await confirmAction(REPLACE_WITH_TEMPLATE_QUESTION))) return;
    onChange(html);
    onClose();
  };
  const remove = async (template: BioTemplate): Promise<void> => {
    if (!(await confirmAction(`Delete template "${template.name}"?`))) return;
    deleteBioTemplate(template.id);
    onTemplates(loadBioTemplates());
  };
  const save = (): void => {
    if (isBlank(value)) {
      window.alert(NOTHING_TO_SAVE_ALERT);
      return;
    }
    const name = window.prompt('Template name:');
    if (name === null || name === '') return;
    const saved = addBioTemplate(name, value);
    onTemplates(loadBioTemplates());
    if (saved === null) {
      window.alert(TEMPLATE_NOT_SAVED_MESSAGE);
      return;
    }
    onClose();
  };

  return (
    <div
      data-testid="bio-templates-menu"
      role="menu"
      className="absolute left-0 top-full z-20 mt-1 w-72 rounded-lg border border-gray-700 bg-gray-800 p-1 shadow-lg"
    >
      <button
        type="button"
        role="menuitem"
        data-testid="insert-starter-template"
        className="block w-full rounded px-2 py-1.5 text-left hover:bg-gray-700"
        onClick={() => void insert(STARTER_TEMPLATE)}
      >
        <span className="block text-sm text-gray-200">Starter template</span>
        <span className="block text-xs text-gray-400">Hook line · panels · image grid · one accent color</span>
      </button>
      {templates.map((template) => (
        <div key={template.id} className="flex items-center gap-1" data-testid={`saved-template-${template.id}`}>
          <button
            type="button"
            role="menuitem"
            data-testid={`insert-template-${template.id}`}
            title={template.name}
            className="min-w-0 flex-1 truncate rounded px-2 py-1.5 text-left text-sm text-gray-200 hover:bg-gray-700"
            onClick={() => void insert(template.html)}
          >
            {template.name}
          </button>
          <button
            type="button"
            data-testid={`delete-template-${template.id}`}
            aria-label={`Delete template ${template.name}`}
            title={`Delete template ${template.name}`}
            className="rounded px-2 py-1 text-gray-400 hover:bg-gray-700 hover:text-gray-200"
            onClick={() => void remove(template)}
          >
            ×
          </button>
        </div>
      ))}
      <div className="my-1 border-t border-gray-700" />
      <button
        type="button"
        role="menuitem"
        data-testid="save-bio-template"
        className="block w-full rounded px-2 py-1.5 text-left text-sm text-orange-300 hover:bg-gray-700"
        onClick={save}
      >
        Save current bio as template…
      </button>
    </div>
  );
}
