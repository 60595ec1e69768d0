/*
 * Decides which key presses undo, redo, move the caret, paste or cut, and builds the scripts the
 * shell runs in the page for them. history_key_script nests editable_focus_script and names its
 * event from page_history_event. The word that script answers goes through history_answer_from,
 * and for Engine the shell runs the command that engine_command_name names.
 */
#include "editing_keys.h"

namespace quorvel {

std::optional<EditingCommand> editing_command_for(const KeyChord& chord) {
  // An extra modifier rules out every command, and Ctrl must be held. Ctrl+Shift+Y is no command,
  // while Ctrl+Shift+Z redoes.
  if (!chord.control || chord.other) return std::nullopt;
  switch (chord.keyval) {
    case 'z':
    case 'Z':
      return chord.shift ? EditingCommand::Redo : EditingCommand::Undo;
    case 'y':
    case 'Y':
      if (!chord.shift) return EditingCommand::Redo;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::string_view engine_command_name(EditingCommand command) {
  return command == EditingCommand::Undo ? "Undo" : "Redo";
}

std::string_view editable_focus_script() {
  // A frame of another origin (or none) ends the search: its content is not ours to edit.
  return R"JS((() => {
  const TEXT_TYPES = ['text', 'search', 'url', 'tel', 'email', 'password', 'number'];
  let doc = document;
  for (;;) {
    const element = doc.activeElement;
    if (element === null) return false;
    if (element.localName === 'iframe' || element.localName === 'frame') {
      let inner = null;
      try {
        inner = element.contentDocument;
      } catch (_e) {}
      if (inner === null || inner === doc) return false;
      doc = inner;
      continue;
    }
    if (element.localName === 'textarea') return !element.readOnly && !element.disabled;
    if (element.localName === 'input') return TEXT_TYPES.includes(element.type) && !element.readOnly && !element.disabled;
    return element.isContentEditable === true;
  }
})())JS";
}

}  // namespace quorvel

namespace quorvel {

std::string_view page_history_event(EditingCommand command) {
  return command == EditingCommand::Undo ? "quorvel-undo" : "quorvel-redo";
}

// The focus script is a function called at once, so it splices in as the operand of !.
// dispatchEvent returns false only when a listener cancelled the event, and that is read as the
// page having taken the step.
std::string history_key_script(EditingCommand command) {
  std::string script = "(() => {\n  if (!";
  script += editable_focus_script();
  script += ") return 'none';\n  return window.dispatchEvent(new Event('";
  script += page_history_event(command);
  script += "', { cancelable: true })) ? 'engine' : 'page';\n})()";
  return script;
}

// The comparison is exact, so an unexpected answer does nothing rather than running the engine's
// command.
HistoryAnswer history_answer_from(std::string_view answer) {
  if (answer == "page") return HistoryAnswer::Page;
  if (answer == "engine") return HistoryAnswer::Engine;
  return HistoryAnswer::None;
}

bool moves_caret(std::uint32_t keyval) {
  switch (keyval) {
    case 0xff50:  // Home
    case 0xff51:  // Left
    case 0xff52:  // Up
    case 0xff53:  // Right
    case 0xff54:  // Down
    case 0xff55:  // Page Up
    case 0xff56:  // Page Down
    case 0xff57:  // End
    case 0xff95:  // the keypad's Home, Left, Up, Right, Down, Page Up, Page Down and End
    case 0xff96:
    case 0xff97:
    case 0xff98:
    case 0xff99:
    case 0xff9a:
    case 0xff9b:
    case 0xff9c:
      return true;
    default:
      return false;
  }
}

// An extra modifier rules out every case. The letters need Ctrl without Shift, so Ctrl+Shift+V
// does not count. Insert and Delete need Shift without Ctrl.
bool pastes_or_cuts(const KeyChord& chord) {
  if (chord.other) return false;
  switch (chord.keyval) {
    case 'v':
    case 'V':
    case 'x':
    case 'X':
      return chord.control && !chord.shift;
    case 0xff63:  // Insert
    case 0xff9e:  // the keypad's Insert
    case 0xffff:  // Delete
    case 0xff9f:  // the keypad's Delete
      return chord.shift && !chord.control;
    default:
      return false;
  }
}

// The detail is always one of two fixed words, so no caller text reaches the script.
std::string caret_event_script(bool edit) {
  std::string script = "window.dispatchEvent(new CustomEvent('quorvel-caret', { detail: '";
  script += edit ? "edit" : "caret";
  script += "' }));";
  return script;
}

}  // namespace quorvel
