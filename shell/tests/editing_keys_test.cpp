#include "editing_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quorvel {
namespace {

using C = EditingCommand;

TEST(EditingKeys, CtrlZUndoesAndCtrlShiftZOrCtrlYRedoesWhateverTheLetterCase) {
  struct Case {
    std::uint32_t keyval;
    bool control;
    bool shift;
    bool other;
    std::optional<C> expected;
  };
  for (const Case& c : std::vector<Case>{
           {'z', true, false, false, C::Undo},
           {'Z', true, false, false, C::Undo},  // Caps Lock on
           {'Z', true, true, false, C::Redo},
           {'z', true, true, false, C::Redo},  // Shift with Caps Lock on
           {'y', true, false, false, C::Redo},
           {'Y', true, false, false, C::Redo},  // Caps Lock on
           {'Y', true, true, false, std::nullopt},
           {'z', false, false, false, std::nullopt},  // a letter typed
           {'Z', false, true, false, std::nullopt},
           {'y', false, false, false, std::nullopt},
           {'z', true, false, true, std::nullopt},  // Ctrl+Alt+Z, Ctrl+Super+Z
           {'y', true, false, true, std::nullopt},
           {'x', true, false, false, std::nullopt},
           {'a', true, false, false, std::nullopt},
           {0x05a0, true, false, false, std::nullopt},  // not a Latin letter
           {0xff52, true, false, false, std::nullopt},  // the Up key
       }) {
    EXPECT_EQ(editing_command_for({c.keyval, c.control, c.shift, c.other}), c.expected)
        << "keyval " << c.keyval << " control " << c.control << " shift " << c.shift << " other " << c.other;
  }
}

TEST(EditingKeys, NamesTheEnginesCommands) {
  EXPECT_EQ(engine_command_name(C::Undo), "Undo");
  EXPECT_EQ(engine_command_name(C::Redo), "Redo");
}

}  // namespace
}  // namespace quorvel
