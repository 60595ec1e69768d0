/*
 * Turns the periodic write checks on the data folder into at most one notice per change of state:
 * StorageWatch remembers whether the last check failed, and the two functions below give the text
 * for each turn.
 */
#include "storage_watch.h"

namespace quorvel {

std::optional<std::string> StorageWatch::on_probe(const std::optional<std::string>& problem) {
  // A result that matches the remembered state says nothing new. Starting from not failing, the
  // checks ok, fail, fail, ok give nothing, the failing notice, nothing, then the recovered
  // notice.
  if (problem.has_value() == failing_) return std::nullopt;
  failing_ = problem.has_value();
  return failing_ ? storage_failing_notice(folder_, *problem) : storage_recovered_notice(folder_);
}

std::string storage_failing_notice(const std::filesystem::path& folder, const std::string& problem) {
  return "Quorvel can no longer write to its data folder:\n" + folder.string() + "\n(" + problem +
         ")\n\nYour changes are not being kept: the auto-saved card, the settings and the saved-cards library may "
         "be lost when Quorvel closes. Free some space on that disk, or export your card to keep it. You will be "
         "told when changes are kept again.";
}

std::string storage_recovered_notice(const std::filesystem::path& folder) {
  return "Quorvel can write to its data folder again:\n" + folder.string() + "\n\nYour changes are being kept again.";
}

}  // namespace quorvel
